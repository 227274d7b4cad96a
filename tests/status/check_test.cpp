// The check's threshold ranges, its command line, and its verdict on given
// figures: each range form and each edge once.
#include <gtest/gtest.h>

#include <algorithm>

#include "status/status_check.h"
#include "status/status_command.h"

namespace {

TEST(ThresholdRange, EveryFormAtItsEdges) {
  struct Case {
    const char* range;
    double value;
    bool alerts;
  };
  // A bare "10" alerts outside 0..10, "10:" alerts below 10, "~:10" has no lower bound, and "@"
  // inverts the range so it alerts inside it. Both bounds are inclusive: 10 never alerts for "10",
  // "10:" or "10:20".
  const Case cases[] = {
      {"10", -1, true},    {"10", 0, false},     {"10", 10, false},    {"10", 10.5, true},
      {"10:", 9, true},    {"10:", 10, false},   {"10:", 1e9, false},  {"~:10", -1e9, false},
      {"~:10", 10, false}, {"~:10", 11, true},   {"10:20", 9, true},   {"10:20", 10, false},
      {"10:20", 20, false}, {"10:20", 21, true}, {"@10:20", 9, false}, {"@10:20", 10, true},
      {"@10:20", 20, true}, {"@10:20", 21, false}, {"0", 0, false},    {"0", 1, true},
      {"1.5", 1.5, false}, {"1.5", 1.6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " with " + std::to_string(c.value));
    ThresholdRange range;
    ASSERT_TRUE(ParseThresholdRange(c.range, range));
    EXPECT_EQ(RangeAlerts(range, c.value), c.alerts);
  }
  // Refused forms include an empty or lone "@", a reversed range such as 20:10, three parts, and
  // malformed numbers.
  for (const char* bad : {"", "@", "x", "20:10", "1:2:3", "1..2", "."}) {
    SCOPED_TRACE(bad);
    ThresholdRange range;
    EXPECT_FALSE(ParseThresholdRange(bad, range));
  }
}

TEST(StatusArguments, AcceptedAndRefused) {
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
    StatusMode mode = StatusMode::Text;
    int64_t since = 0;
  };
  // --since takes m, h or d suffixes, and a bare number counts as seconds. For example, 2h gives
  // 7200 and 30m gives 1800. Thirty-one days is accepted and 32 days refused, as are zero and
  // negative values.
  const Case cases[] = {
      {{}, true},
      {{"--json", "--since", "2h"}, true, StatusMode::Json, 7200},
      {{"--check", "--since", "30m", "-w", "held_jobs=5", "-c", "failed_sends=3:"}, true, StatusMode::Check, 1800},
      {{"--day", "20251231"}, true},
      {{"--since", "90"}, true, StatusMode::Text, 90},
      {{"--since", "31d"}, true, StatusMode::Text, 31 * 86400},
      {{"--since", "32d"}, false},
      {{"--since", "0h"}, false},
      {{"--since", "-2h"}, false},
      {{"--since"}, false},
      {{"--day", "20251332"}, false},
      {{"--day", "20250101", "--since", "1h"}, false},
      {{"--json", "--check"}, false},
      {{"-w", "nothing=1"}, false},
      {{"-w", "failed_sends"}, false},
      {{"-c", "kept_jobs=a:b"}, false},
      {{"--grace", "x"}, false},
      {{"--verbose"}, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    StatusCommand command;
    std::string error;
    ASSERT_EQ(ParseStatusArguments(c.arguments, command, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(command.mode, c.mode);
    // A since of 0 marks cases that leave sinceSeconds unchecked.
    if (c.since != 0) {
      EXPECT_EQ(command.sinceSeconds, c.since);
    }
  }
}

// The report is built at a fixed now of 100000. The first held job is oldestAge seconds old and
// the rest are 1 second old, so oldestAge is always the oldest age.
StatusReport Figures(uint64_t failed, uint64_t kept, std::size_t held, int64_t oldestAge) {
  StatusReport report;
  report.now = 100000;
  report.deliveries.failedSends = failed;
  report.monitor.keptCount = kept;
  for (std::size_t i = 0; i < held; ++i) {
    HeldJobInfo job;
    job.hasHeldAt = true;
    job.heldAt = report.now - (i == 0 ? oldestAge : 1);
    report.held.jobs.push_back(job);
  }
  return report;
}

TEST(StatusCheck, DefaultsAndChosenThresholdsAtTheirEdges) {
  struct Case {
    const char* name;
    StatusReport report;
    std::vector<std::string> options;
    int exitCode;
    const char* performance;
  };
  StatusReport unreadable = Figures(0, 0, 0, 0);
  unreadable.unreadable.push_back("/x/rdx64.txt: Access is denied.");
  // Performance data reads name=value;warn;crit;min;. By default failed_sends and kept_jobs are
  // critical above 0 and oldest_held_s warns above 3600 s: 3600 is OK and 3601 warns.
  const Case cases[] = {
      {"clean", Figures(0, 0, 0, 0), {}, kCheckOk,
       "failed_sends=0;;0;0; kept_jobs=0;;0;0; held_jobs=0;;;0; oldest_held_s=0s;3600;;0;"},
      {"one failed send", Figures(1, 0, 0, 0), {}, kCheckCritical, "failed_sends=1;;0;0;"},
      {"one kept job", Figures(0, 1, 0, 0), {}, kCheckCritical, "kept_jobs=1;;0;0;"},
      {"held an hour", Figures(0, 0, 1, 3600), {}, kCheckOk, "oldest_held_s=3600s;3600;;0;"},
      {"held an hour and a second", Figures(0, 0, 2, 3601), {}, kCheckWarning, "held_jobs=2;;;0;"},
      {"warning below critical", Figures(2, 0, 0, 0), {"-w", "failed_sends=0", "-c", "failed_sends=2"},
       kCheckWarning, "failed_sends=2;0;2;0;"},
      {"critical above warning", Figures(3, 0, 0, 0), {"-w", "failed_sends=0", "-c", "failed_sends=2"},
       kCheckCritical, "failed_sends=3;0;2;0;"},
      {"held count", Figures(0, 0, 1, 0), {"-w", "held_jobs=0"}, kCheckWarning, "held_jobs=1;0;;0;"},
      {"threshold removed", Figures(5, 0, 0, 0), {"-c", "failed_sends="}, kCheckOk, "failed_sends=5;;;0;"},
      {"unreadable", unreadable, {}, kCheckUnknown, "failed_sends=0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusCommand command;
    std::string error;
    std::vector<std::string> arguments = c.options;
    // "--check" is put first so every case parses in check mode.
    arguments.insert(arguments.begin(), "--check");
    ASSERT_TRUE(ParseStatusArguments(arguments, command, error)) << error;
    const CheckResult result = EvaluateCheck(c.report, command.thresholds, "today");
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The index is exitCode, so this needs kCheckOk through kCheckUnknown to be 0 to 3 in that
    // order.
    static const char* const kStates[] = {"RDX64 OK - ", "RDX64 WARNING - ", "RDX64 CRITICAL - ", "RDX64 UNKNOWN - "};
    // rfind with position 0 works as a starts-with test.
    EXPECT_EQ(result.line.rfind(kStates[c.exitCode], 0), 0u) << result.line;
    // Exactly one '|' separates the status text from the performance data, and the result must be
    // a single line.
    EXPECT_EQ(std::count(result.line.begin(), result.line.end(), '|'), 1) << result.line;
    EXPECT_NE(result.line.find(c.performance), std::string::npos) << result.line;
    EXPECT_EQ(result.line.find('\n'), std::string::npos);
  }
}

}  // namespace
