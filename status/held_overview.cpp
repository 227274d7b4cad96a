#include "status/held_overview.h"

#include "router/held_store.h"
#include "status/local_time.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"

bool ReadHeldOverview(const std::string& dataDir, HeldOverview& overview) {
  overview = HeldOverview{};
  overview.folder = HeldFolder(dataDir);
  std::vector<AnsiString> names;
  if (!ListHeldJobs(overview.folder, names, overview.leftovers)) {
    const uint32_t error = platform::GetLastError();
    if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) return true;
    return false;
  }
  for (const AnsiString& name : names) {
    HeldJobInfo job;
    job.name = name;
    HeldCompanion companion;
    if (ReadHeldCompanion(HeldCompanionPath(platform::JoinPath(overview.folder, name)), companion)) {
      job.readable = true;
      job.heldTime = companion.heldTime;
      job.hasHeldAt = ParseStamp(companion.heldTime, job.heldAt);
      job.originalJob = companion.originalJob;
      for (const HeldSend& send : companion.sends) {
        job.failed.push_back({send.hostPort, send.printerName, send.result, send.attemptTime});
      }
    }
    overview.jobs.push_back(std::move(job));
  }
  return true;
}
