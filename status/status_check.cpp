/*
 * Builds the monitoring check. MeasureValues reduces a report to five numbers indexed by Measure,
 * and EvaluateCheck compares them with the thresholds to choose the exit code and write the status
 * line. PerformanceData then appends every measure with its thresholds after " | ". SetThreshold
 * and DefaultThresholds fill the thresholds, matching names through MeasureName, so changing a
 * name there changes what -w and -c accept.
 */
#include "status/status_check.h"

#include <cstdint>
#include <string>

namespace {

// Sets the order in which measures are compared and written; each Measure's integer value also
// indexes the value and threshold arrays.
constexpr Measure kMeasures[] = {Measure::FailedSends, Measure::KeptJobs, Measure::HeldJobs,
                                 Measure::OldestHeldSeconds, Measure::InDoubt};

std::array<double, kMeasureCount> MeasureValues(const StatusReport& report) {
  int64_t oldest = 0;
  for (const HeldJobInfo& job : report.held.jobs) {
    // Only stamped jobs count, and oldest starts at 0, so with no stamp, or only stamps later than
    // now, the measure is 0.
    if (job.hasHeldAt && report.now - job.heldAt > oldest) oldest = report.now - job.heldAt;
  }
  // A delivery in doubt waits for the operator, whether its job is held or
  // kept where it was.
  int inDoubt = 0;
  // Sums the jobs in doubt among both held jobs and jobs kept part-way.
  for (const auto* jobs : {&report.held.jobs, &report.held.kept}) {
    for (const HeldJobInfo& job : *jobs) inDoubt += job.inDoubt;
  }
  return {static_cast<double>(report.deliveries.failedSends), static_cast<double>(report.monitor.keptCount),
          static_cast<double>(report.held.jobs.size()), static_cast<double>(oldest), static_cast<double>(inDoubt)};
}

std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Writes each measure as name=value;warning;critical;0; with an empty field for a missing
// threshold. With only a critical of 0, two failed sends give "failed_sends=2;;0;0;", and
// oldest_held_s also carries the unit s.
std::string PerformanceData(const std::array<double, kMeasureCount>& values, const CheckThresholds& thresholds) {
  std::string data;
  for (const Measure measure : kMeasures) {
    const auto i = static_cast<std::size_t>(measure);
    if (!data.empty()) data += ' ';
    data += MeasureName(measure);
    data += '=' + std::to_string(static_cast<int64_t>(values[i]));
    if (measure == Measure::OldestHeldSeconds) data += 's';
    data += ';' + (thresholds.hasWarning[i] ? thresholds.warning[i].text : std::string());
    data += ';' + (thresholds.hasCritical[i] ? thresholds.critical[i].text : std::string());
    data += ";0;";
  }
  return data;
}

}  // namespace

const char* MeasureName(Measure measure) {
  switch (measure) {
    case Measure::FailedSends: return "failed_sends";
    case Measure::KeptJobs: return "kept_jobs";
    case Measure::HeldJobs: return "held_jobs";
    case Measure::OldestHeldSeconds: return "oldest_held_s";
    case Measure::InDoubt: return "in_doubt";
  }
  // Reached only for a value outside the enum.
  return "";
}

CheckThresholds DefaultThresholds() {
  CheckThresholds thresholds;
  // The assignments below are fixed and valid, so their error text is not read.
  std::string error;
  SetThreshold(thresholds, true, "failed_sends=0", error);
  SetThreshold(thresholds, true, "kept_jobs=0", error);
  // held_jobs gets no default threshold; it appears only in the performance data until -w or -c
  // sets one.
  SetThreshold(thresholds, false, "oldest_held_s=3600", error);
  SetThreshold(thresholds, true, "in_doubt=0", error);
  return thresholds;
}

bool SetThreshold(CheckThresholds& thresholds, bool critical, std::string_view assignment, std::string& error) {
  const std::size_t equals = assignment.find('=');
  // With no '=', npos keeps the whole text as the name, so "kept_jobs" alone matches, breaks out
  // of the loop and gets the error message.
  const std::string_view name = assignment.substr(0, equals);
  for (const Measure measure : kMeasures) {
    if (name != MeasureName(measure)) continue;
    if (equals == std::string_view::npos) break;
    const auto i = static_cast<std::size_t>(measure);
    const std::string_view text = assignment.substr(equals + 1);
    bool& has = critical ? thresholds.hasCritical[i] : thresholds.hasWarning[i];
    // An empty range clears only the flag; the old range stays in the array but is no longer read.
    if (text.empty()) {
      has = false;
      return true;
    }
    // A later assignment for the same measure and level replaces the earlier one, which is how -w
    // and -c override the defaults.
    ThresholdRange range;
    if (!ParseThresholdRange(text, range)) {
      error = "not a threshold range: " + std::string(text);
      return false;
    }
    (critical ? thresholds.critical[i] : thresholds.warning[i]) = range;
    has = true;
    return true;
  }
  error = "expected <measure>=<range> with a measure of failed_sends, kept_jobs, held_jobs, oldest_held_s, in_doubt: " +
          std::string(assignment);
  return false;
}

CheckResult EvaluateCheck(const StatusReport& report, const CheckThresholds& thresholds,
                          const std::string& windowText) {
  const std::array<double, kMeasureCount> values = MeasureValues(report);
  CheckResult result;
  // If anything could not be read, the state is UNKNOWN and no threshold is compared.
  if (!report.unreadable.empty()) {
    result.exitCode = kCheckUnknown;
  } else {
    for (const Measure measure : kMeasures) {
      const auto i = static_cast<std::size_t>(measure);
      // For each measure, critical is checked first, and a warning is set only while the state is
      // still OK. So a later warning never lowers an earlier critical, while a later critical
      // raises an earlier warning.
      if (thresholds.hasCritical[i] && RangeAlerts(thresholds.critical[i], values[i])) {
        result.exitCode = kCheckCritical;
      } else if (thresholds.hasWarning[i] && RangeAlerts(thresholds.warning[i], values[i]) &&
                 result.exitCode == kCheckOk) {
        result.exitCode = kCheckWarning;
      }
    }
  }
  // Indexed by exit code, so the order must follow kCheckOk through kCheckUnknown.
  static constexpr const char* kStates[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  std::string text = std::string("RDX64 ") + kStates[result.exitCode] + " - ";
  if (result.exitCode == kCheckUnknown) {
    text += "cannot read " + report.unreadable.front();
  } else {
    const auto index = [](Measure m) { return static_cast<std::size_t>(m); };
    // An example result: "1 failed send today, 0 jobs kept in the monitor folder, 2 held jobs
    // (oldest 4000 s)".
    text += Plural(static_cast<uint64_t>(values[index(Measure::FailedSends)]), "failed send", "failed sends") +
            " " + windowText + ", " +
            Plural(static_cast<uint64_t>(values[index(Measure::KeptJobs)]), "job", "jobs") +
            " kept in the monitor folder, " +
            Plural(static_cast<uint64_t>(values[index(Measure::HeldJobs)]), "held job", "held jobs");
    // The age is shown whenever any job is held, and it is 0 when none of the held jobs carries a
    // stamp.
    if (!report.held.jobs.empty()) {
      text += " (oldest " + std::to_string(static_cast<int64_t>(values[index(Measure::OldestHeldSeconds)])) +
              " s)";
    }
    const auto inDoubt = static_cast<uint64_t>(values[index(Measure::InDoubt)]);
    // The in-doubt part appears only when there is at least one such delivery.
    if (inDoubt > 0) text += ", " + Plural(inDoubt, "delivery", "deliveries") + " in doubt";
  }
  // A "|" in a path would start the performance data early.
  for (char& c : text) {
    if (c == '|') c = '/';
  }
  // The replacement ran before the separator is added, so the line holds exactly one "|".
  result.line = text + " | " + PerformanceData(values, thresholds);
  return result;
}
