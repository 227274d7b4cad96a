/*
 * Finds the port monitor's job folder and splits its files into young ones, probably still being
 * routed, and older ones that were left behind. Every left-behind job is counted, but only the
 * oldest kMaxListedKept are listed.
 */
#include "status/monitor_folder.h"

#include <algorithm>

#include "support/platform/directory_listing.h"
#include "support/platform/file_age.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/registry.h"

namespace {
constexpr char kMonitorKeyPath[] = "SOFTWARE\\Corvanta\\Vanteo Spooler";
constexpr char kFirstTempDirValue[] = "FirstTempDir";
}  // namespace

std::string MonitorFolderPath(const std::string& dataDir) {
  platform::RegistryKey key;
  std::string folder;
  // The stored folder is used only when the key opens, the value reads (both give 0 on success)
  // and the text is not empty; anything else falls back to the folder under dataDir.
  if (platform::RegistryKey::Open(kMonitorKeyPath, key) == 0 && key.QueryString(kFirstTempDirValue, folder) == 0 &&
      !folder.empty()) {
    return folder;
  }
  return platform::JoinPath(dataDir, "rdx64mon");
}

bool ReadMonitorFolder(const std::string& folder, int64_t graceSeconds, MonitorFolderState& state) {
  state = MonitorFolderState{};
  state.folder = folder;
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, entries)) return false;
  std::vector<WaitingJob> kept;
  for (const platform::DirectoryEntry& entry : entries) {
    // Folders and names starting with a dot are not jobs, and an empty name is skipped as well.
    if (entry.isDirectory || entry.name.empty() || entry.name[0] == '.') continue;
    const std::string path = platform::JoinPath(folder, entry.name);
    int64_t age = 0;
    // Gone since the listing: delivered meanwhile.
    if (!platform::IsRegularFileEntry(path) || !platform::GetFileAgeSeconds(path, age)) continue;
    // With the default grace of 300, a file 299 seconds old counts as in progress and one 300
    // seconds old counts as kept.
    if (age < graceSeconds) {
      ++state.inProgress;
      continue;
    }
    ++state.keptCount;
    kept.push_back({path, age});
  }
  // Oldest first, with the path breaking ties so the order is the same from run to run.
  std::sort(kept.begin(), kept.end(), [](const WaitingJob& a, const WaitingJob& b) {
    return a.ageSeconds != b.ageSeconds ? a.ageSeconds > b.ageSeconds : a.path < b.path;
  });
  // keptCount already holds the full number, so cutting the list loses no count.
  if (kept.size() > kMaxListedKept) kept.resize(kMaxListedKept);
  state.kept = std::move(kept);
  return true;
}
