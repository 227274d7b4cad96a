// Taking the router's log lines apart: one row per kind of line the router
// and the resend command write, and the lines nobody knows.
#include <gtest/gtest.h>

#include "status/local_time.h"
#include "status/log_line.h"

namespace {

// One row of the table: a raw log line and what ParseLogLine should take from it. Fields a row
// leaves out default to empty text, result 0 and KeptReason::Copy, and the loop compares them all
// the same, so a kind that carries no job or printer must leave those fields empty.
struct LineCase {
  const char* line;
  LogLineKind kind;
  const char* job = "";
  const char* hostPort = "";
  const char* printer = "";
  int32_t result = 0;
  KeptReason reason = KeptReason::Copy;
};

// The rows that must come out Unknown show that every part of a line is checked: a ret that is not
// a number, a Kept line without its two paths, the date 2025-02-30 that does not exist, a line
// with no stamp and an empty line all fail as a whole, with job, host, printer and result left at
// their defaults.
TEST(LogLine, EveryKindOfLine) {
  const LineCase cases[] = {
      {"2025-03-14 10:20:30 Sent /m/j 1.prn to 10.0.0.7:20100 for Invoices to go, ret=210061", LogLineKind::Send,
       "/m/j 1.prn", "10.0.0.7:20100", "Invoices to go", 210061},
      {"2025-03-14 10:20:30 Resent /h/a.prn to h:1 for P for Q, ret=-13", LogLineKind::Resend, "/h/a.prn", "h:1",
       "P for Q", -13},
      {"2025-03-14 10:20:30 Kept /m/j.prn as /h/x.prn for a resend", LogLineKind::Held, "/h/x.prn"},
      {"2025-03-14 10:20:30 Removed held job /h/x.prn, every send succeeded", LogLineKind::HeldRemoved},
      {"2025-03-14 10:20:30 Could not resend /h/x.prn: cannot be opened, error 5", LogLineKind::ResendProblem},
      {"2025-03-14 10:20:30 Did not locate printer Front Desk in param. file", LogLineKind::PrinterNotFound, "", "",
       "Front Desk"},
      {"2025-03-14 10:20:30 Copy file error 19", LogLineKind::Kept, "", "", "", 0, KeptReason::Copy},
      {"2025-03-14 10:20:30 Could not create folder /srv/x", LogLineKind::Kept, "", "", "", 0, KeptReason::Copy},
      {"2025-03-14 10:20:30 Open file /s/PROXYDATA.dat error 19", LogLineKind::Kept, "", "", "", 0,
       KeptReason::HandOff},
      {"2025-03-14 10:20:30 psOutPath not set!", LogLineKind::Kept, "", "", "", 0, KeptReason::Forwarding},
      {"2025-03-14 10:20:30 Job file /m/f is not a regular file; it is left in place", LogLineKind::Kept, "", "", "",
       0, KeptReason::NotRegularFile},
      {"2025-03-14 10:20:30 Error reading parameter file: x", LogLineKind::Kept, "", "", "", 0,
       KeptReason::UnreadableTable},
      {"2025-03-14 10:20:30 Could not load qtlapi DLL, error 126", LogLineKind::Kept, "", "", "", 0,
       KeptReason::ClientLibrary},
      {"2025-03-14 10:20:30 Could not keep /m/j.prn for a resend, error 3", LogLineKind::Kept, "", "", "", 0,
       KeptReason::HoldFailed},
      // Lines nobody writes, or that lost their shape.
      {"2025-03-14 10:20:30 Something new", LogLineKind::Unknown},
      {"2025-03-14 10:20:30 Sent /m/j.prn to h:1 for P, ret=abc", LogLineKind::Unknown},
      {"2025-03-14 10:20:30 Kept for a resend", LogLineKind::Unknown},
      {"2025-02-30 10:20:30 Copy file error 5", LogLineKind::Unknown},
      {"no stamp at all", LogLineKind::Unknown},
      {"", LogLineKind::Unknown},
  };
  // SCOPED_TRACE puts the line under test into each failure message, so a failing row can be found
  // among the others.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const LogLine line = ParseLogLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.job, c.job);
    EXPECT_EQ(line.hostPort, c.hostPort);
    EXPECT_EQ(line.printer, c.printer);
    EXPECT_EQ(line.result, c.result);
    // The reason is compared only for Kept rows, because every other row has Copy as a default
    // that means nothing for it.
    if (c.kind == LogLineKind::Kept) {
      EXPECT_EQ(line.keptReason, c.reason);
    }
  }
}

// Each stamp must come back unchanged through ParseStamp and FormatStamp, and StartOfDay must keep
// the same date. The stamps cover a leap day, a new year, the end of a century and a year whose
// February has no 29th.
TEST(LocalTime, StampsRoundTripAcrossMonthsYearsAndLeapDays) {
  for (const char* stamp : {"2024-02-29 23:59:59", "2025-01-01 00:00:00", "1999-12-31 12:00:00", "2100-03-01 01:02:03"}) {
    SCOPED_TRACE(stamp);
    int64_t seconds = 0;
    ASSERT_TRUE(ParseStamp(stamp, seconds));
    EXPECT_EQ(FormatStamp(seconds), stamp);
    EXPECT_EQ(FormatStamp(StartOfDay(seconds)).substr(0, 10), std::string(stamp).substr(0, 10));
  }
  int64_t a = 0, b = 0;
  ASSERT_TRUE(ParseStamp("2024-02-28 23:00:00", a));
  ASSERT_TRUE(ParseStamp("2024-03-01 00:00:00", b));
  // The span from 2024-02-28 23:00 to 2024-03-01 00:00 crosses 29 February, so it is 1 hour plus
  // 24 hours, that is 25 * 3600 = 90000 seconds.
  EXPECT_EQ(b - a, 25 * 3600);
  // 2023 is not a leap year, so ParseDay refuses its 29 February. 20240229 parses, and DayText
  // gives back the same eight digits.
  EXPECT_FALSE(ParseDay("20230229", a));
  ASSERT_TRUE(ParseDay("20240229", a));
  EXPECT_EQ(DayText(a), "20240229");
}

}  // namespace
