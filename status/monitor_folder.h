#pragma once
// The monitor folder (FirstTempDir): where the port monitor writes each job
// and where a job stays when its run could not deliver it.
#include <cstdint>
#include <string>
#include <vector>

struct WaitingJob {
  std::string path;
  int64_t ageSeconds = 0;
};

struct MonitorFolderState {
  std::string folder;
  uint64_t keptCount = 0;       // jobs older than the grace time
  std::vector<WaitingJob> kept;  // the oldest kMaxListedKept of them
  uint64_t inProgress = 0;      // younger jobs: most likely being routed now
};

inline constexpr std::size_t kMaxListedKept = 50;

// FirstTempDir from the monitor's settings, or <dataDir>/rdx64mon when none
// is stored (the folder the setup tool resets it to).
std::string MonitorFolderPath(const std::string& dataDir);

// Lists the job files in `folder` (hidden names, links and folders are not
// jobs). A job whose file is at least `graceSeconds` old counts as kept.
// False (last error set) when the folder cannot be listed.
bool ReadMonitorFolder(const std::string& folder, int64_t graceSeconds, MonitorFolderState& state);
