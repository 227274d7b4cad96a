// Reading a log line by line and summing it up: what is counted, what is
// kept, and that nothing grows with the number of lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "status/delivery_summary.h"
#include "status/local_time.h"
#include "status/log_reader.h"
#include "support/platform/win_error.h"
#include "tests/common/file_text.h"
#include "tests/common/temp_folder.h"

namespace {

using corvanta_test::TempFolder;
using corvanta_test::WriteFileText;

// Gathers every line that ForEachLogLine passes on. When read is given, it receives
// ForEachLogLine's result, which is false for the missing file and the FIFO below.
std::vector<std::string> Lines(const std::string& path, bool* read = nullptr) {
  std::vector<std::string> lines;
  const bool ok = ForEachLogLine(path, [&](std::string_view line) { lines.emplace_back(line); });
  if (read != nullptr) *read = ok;
  return lines;
}

TEST(LogReader, LineEndsBlockEdgesAndOverlongLines) {
  TempFolder folder;
  const std::string path = folder / "log.txt";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string nearBlock(64 * 1024 - 3, 'a');  // its CR LF straddles the first block's end
  // A 200 KiB line must come back cut to its first 64 KiB, and the line after it must still be
  // read whole.
  const std::string overlong(200 * 1024, 'b');
  const Case cases[] = {
      {"CR LF and a last line without one", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"bare LF and empty lines", "a\n\nb\n", {"a", "", "b"}},
      {"across a block edge", nearBlock + "\r\nafter\r\n", {nearBlock, "after"}},
      {"overlong line cut", overlong + "\r\nnext\r\n", {overlong.substr(0, 64 * 1024), "next"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(path, c.text);
    bool read = false;
    EXPECT_EQ(Lines(path, &read), c.lines);
    EXPECT_TRUE(read);
  }
  bool read = true;
  // read starts as true, so the false that follows must come from ForEachLogLine. The failure is
  // also reported through the platform's last error.
  EXPECT_TRUE(Lines(folder / "missing.txt", &read).empty());
  EXPECT_FALSE(read);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  // A FIFO planted where a log belongs is refused at once, never waited on.
  ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0666), 0);
  // mkfifo creates the FIFO with no writer, so a reader that waited for data would hang here.
  // Instead the call must return false with access denied.
  EXPECT_TRUE(Lines(folder / "fifo.txt", &read).empty());
  EXPECT_FALSE(read);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
}

TEST(DeliverySummary, CountsEveryLineInTheWindowAndKeepsListsBounded) {
  int64_t day = 0;
  ASSERT_TRUE(ParseDay("20250314", day));
  // Both ends of the window count, as the four lines below show: 00:59:59 and 02:00:00 fall
  // outside, while 01:00:00 and 01:59:59 fall inside.
  const TimeWindow window{day + 3600, day + 7199};  // 01:00:00 to 01:59:59
  DeliverySummary summary;
  AddLogLine(summary, window, "2025-03-14 00:59:59 Sent /j to h:1 for P, ret=210061");  // before
  AddLogLine(summary, window, "2025-03-14 02:00:00 Sent /j to h:1 for P, ret=210061");  // after
  AddLogLine(summary, window, "2025-03-14 01:00:00 Sent /j to h:1 for P, ret=-13");
  AddLogLine(summary, window, "2025-03-14 01:59:59 Resent /h to h:1 for P, ret=-8");
  // Each round adds one failed send to a new host, one new missing printer, one kept copy error
  // and one line that cannot be read. With kLines = 100000 each of these counts is 100000. sends
  // is one higher because of the in-window ret=-13 send, which failedSends does not count.
  constexpr int kLines = 100000;
  for (int i = 0; i < kLines; ++i) {
    const std::string n = std::to_string(i);
    AddLogLine(summary, window, "2025-03-14 01:30:00 Sent /j" + n + " to h" + n + ":1 for P" + n + ", ret=210061");
    AddLogLine(summary, window, "2025-03-14 01:30:00 Did not locate printer Q" + n + " in param. file");
    AddLogLine(summary, window, "2025-03-14 01:30:00 Copy file error " + n);
    AddLogLine(summary, window, "garbage " + n);
  }
  EXPECT_EQ(summary.sends, kLines + 1u);
  EXPECT_EQ(summary.failedSends, static_cast<uint64_t>(kLines));
  EXPECT_EQ(summary.resends, 1u);
  EXPECT_EQ(summary.failedResends, 1u);
  // hours[1] holds the 01:00 to 01:59 hour, where every line in the window falls.
  EXPECT_EQ(summary.hours[1].sends, kLines + 1u);
  EXPECT_EQ(summary.hours[1].failed, static_cast<uint64_t>(kLines));
  EXPECT_EQ(summary.keptRuns, static_cast<uint64_t>(kLines));
  EXPECT_EQ(summary.keptByReason[static_cast<int>(KeptReason::Copy)], static_cast<uint64_t>(kLines));
  EXPECT_EQ(summary.unknownLines, static_cast<uint64_t>(kLines));
  // Bounded: the first pairs each, the rest added up under "(other)".
  EXPECT_EQ(summary.destinations.size(), kMaxDestinations + 1);
  const auto& other = summary.destinations.at({"(other)", "(other)"});
  // The h:1 pair from the ret=-13 send takes one of the kMaxDestinations slots. The loop therefore
  // fills kMaxDestinations - 1 slots, and the remaining kLines - (kMaxDestinations - 1) failures
  // add up under "(other)", all with result 210061.
  EXPECT_EQ(other.failed, kLines - (kMaxDestinations - 1));
  EXPECT_EQ(other.failures.at(210061), other.failed);
  EXPECT_EQ(summary.printersNotFound.size(), kMaxPrinters + 1);
  // Printers take their own slots only from the loop, so Q0 onwards fill all kMaxPrinters slots
  // and the rest go to "(other)".
  EXPECT_EQ(summary.printersNotFound.at("(other)"), kLines - kMaxPrinters);
  // lastKept keeps the latest kMaxNoted lines, so it ends with the last round's error.
  // firstUnknown keeps the earliest ones, so it starts with "garbage 0".
  ASSERT_EQ(summary.lastKept.size(), kMaxNoted);
  EXPECT_EQ(summary.lastKept.back().text, "Copy file error " + std::to_string(kLines - 1));
  ASSERT_EQ(summary.firstUnknown.size(), kMaxNoted);
  EXPECT_EQ(summary.firstUnknown.front().text, "garbage 0");
}

}  // namespace
