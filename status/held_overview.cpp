/*
 * Builds a HeldOverview from the held folder in two passes: held jobs read through their companion
 * files, then the records of jobs kept in place. Both go through ReadJob, which turns a
 * companion's steps into HeldDestination values, skipping delivered steps and counting those in
 * doubt. A kept record changed within the grace time is shown as a run under way instead.
 */
#include "status/held_overview.h"

#include "router/held_store.h"
#include "status/local_time.h"
#include "status/result_meaning.h"
#include "support/platform/file_age.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"

namespace {

// An unreadable companion still yields an entry, with only the name set and `readable` false, so
// the job is listed rather than lost.
HeldJobInfo ReadJob(const std::string& name, const std::string& companionPath) {
  HeldJobInfo job;
  job.name = name;
  HeldCompanion companion;
  if (!ReadHeldCompanion(companionPath, companion)) return job;
  job.readable = true;
  job.heldTime = companion.heldTime;
  // heldAt is meaningful only when hasHeldAt is true; a malformed stamp leaves it 0 while heldTime
  // keeps the raw text.
  job.hasHeldAt = ParseStamp(companion.heldTime, job.heldAt);
  job.originalJob = companion.originalJob;
  for (const HeldStep& step : companion.steps) {
    if (step.state == StepState::Delivered) continue;
    job.failed.push_back(
        {step.Destination(), companion.printerName, StepKindText(step.kind), StepStateText(step.state), step.result,
         step.time});
    if (step.state == StepState::InDoubt) ++job.inDoubt;
  }
  return job;
}

}  // namespace

std::string DescribeDestination(const HeldDestination& d) {
  // Only a failed send gets the compact form with the meaning of its code. Other states such as
  // "not run" or "under way" get just the base text.
  if (d.kind == "send" && d.state == "failed") {
    return d.hostPort + " for " + d.printer + ": ret=" + std::to_string(d.result) + " (" + ResultMeaning(d.result) +
           ") at " + d.attemptTime;
  }
  std::string text = d.state + ": " + d.kind + " to " + d.hostPort;
  if (d.kind == "send") text += " for " + d.printer;
  if (d.state == "failed") text += ", error " + std::to_string(d.result) + " at " + d.attemptTime;
  if (d.state == "in doubt") text += " (under way at " + d.attemptTime + " when the run ended: see whether it arrived)";
  return text;
}

bool ReadHeldOverview(const std::string& dataDir, int64_t graceSeconds, HeldOverview& overview) {
  // Reset first, so neither a false return nor the missing-folder case leaves entries from an
  // earlier call.
  overview = HeldOverview{};
  overview.folder = HeldFolder(dataDir);
  std::vector<AnsiString> names;
  if (!ListHeldJobs(overview.folder, names, overview.leftovers)) {
    const uint32_t error = platform::GetLastError();
    // A missing folder or parent counts as an empty overview. Any other listing failure returns
    // false with the platform's last error left for the caller.
    if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) return true;
    return false;
  }
  for (const AnsiString& name : names) {
    overview.jobs.push_back(ReadJob(name, HeldCompanionPath(platform::JoinPath(overview.folder, name))));
  }
  std::vector<AnsiString> records;
  // Unlike a held job, whose companion path is derived from the job's path, a kept record file is
  // itself read as the companion.
  if (!ListKeptJobs(overview.folder, records)) return false;
  for (const AnsiString& name : records) {
    const std::string path = platform::JoinPath(overview.folder, name);
    HeldJobInfo job = ReadJob(name, path);
    int64_t age = 0;
    // When the age cannot be read, the record is treated as stopped and keeps its in-doubt count.
    // With a grace of 120 s, a record changed 30 s ago is marked under way, inDoubt becomes 0, and
    // its in-doubt destinations are relabelled.
    if (platform::GetFileAgeSeconds(path, age) && age < graceSeconds) {
      job.underWay = true;
      job.inDoubt = 0;
      for (HeldDestination& destination : job.failed) {
        if (destination.state == "in doubt") destination.state = "under way";
      }
    }
    overview.kept.push_back(std::move(job));
  }
  return true;
}
