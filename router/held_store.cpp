/*
 * Keeps jobs in the held folder and reads them back. HoldJob first creates the companion text
 * without replacing anything, then moves the job beside it under the same base name from
 * NewHeldBaseName. On a name collision it moves to the next name, up to kNameRaceRetries, and
 * withdraws its companion whenever the move fails. The listing functions skip directories and dot
 * names and return names sorted, so the timestamped names come out oldest first. ReadHeldCompanion
 * reads a companion in chunks, stops past a size limit, and reports a parse failure as invalid
 * data.
 */
#include "router/held_store.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "router/form_run.h"
#include "support/platform/clock.h"
#include "support/platform/directory_listing.h"
#include "support/platform/file_handle.h"
#include "support/platform/file_io.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/pinned_folder.h"
#include "support/platform/random.h"
#include "support/platform/win_error.h"

namespace {

constexpr char kJobExtension[] = ".prn";
constexpr char kCompanionExtension[] = ".txt";

// False when the suffix is longer than the text, so compare is never given a position before the
// start.
bool EndsWith(const AnsiString& text, const AnsiString& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Fields are zero-padded to fixed widths so names sort by time. Attempt 0 adds nothing, while
// attempt 2 adds "-2" after the random part.
AnsiString NewHeldBaseName(int attempt) {
  const platform::SystemTime now = platform::GetLocalTime();
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d-%08x", now.year, now.month, now.day, now.hour,
                now.minute, now.second, now.milliseconds, platform::RandomUInt32());
  AnsiString name = text;
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

namespace {

// Removes a file this hold made, keeping the error that made the hold fail.
void Withdraw(const AnsiString& path) {
  // DeleteFile sets the last error too. The failure being reported is saved and restored around
  // it.
  const uint32_t error = platform::GetLastError();
  platform::DeleteFile(path);
  platform::SetLastError(error);
}

// A companion holds a few lines per send; anything near this size is not one
// and is never read whole (it may be a huge sparse file planted by a user).
constexpr std::size_t kCompanionLimit = 1 << 20;

}  // namespace

AnsiString HeldFolder(const AnsiString& dataDir) { return platform::JoinPath(dataDir, "Stampline/held"); }

// "a.prn" gives "a.txt", while a name without ".prn", such as "a.dat", gives "a.dat.txt".
AnsiString HeldCompanionPath(const AnsiString& heldJob) {
  if (!EndsWith(heldJob, kJobExtension)) return heldJob + kCompanionExtension;
  return heldJob.substr(0, heldJob.size() - (sizeof kJobExtension - 1)) + kCompanionExtension;
}

bool HoldJob(const AnsiString& dataDir, const AnsiString& jobFile, const HeldCompanion& companion,
             AnsiString& heldJob) {
  const AnsiString folder = HeldFolder(dataDir);
  platform::PinnedFolder held;
  if (!held.OpenCreating(folder)) return false;
  // An empty preferred base makes the loop try only fresh names.
  return HoldJob(held, folder, AnsiString(), jobFile, companion, heldJob);
}

bool HoldJob(const platform::PinnedFolder& held, const AnsiString& folder, const AnsiString& preferredBase,
             const AnsiString& jobFile, const HeldCompanion& companion, AnsiString& heldJob) {
  const AnsiString text = FormatHeldCompanion(companion);
  // Attempt -1 exists only with a preferred base. It is tried first, then fresh names for attempts
  // 0 to kNameRaceRetries.
  for (int attempt = preferredBase.empty() ? 0 : -1; attempt <= kNameRaceRetries; ++attempt) {
    const AnsiString base = attempt < 0 ? preferredBase : NewHeldBaseName(attempt);
    const AnsiString job = held.Entry(base + kJobExtension);
    const AnsiString companionPath = held.Entry(base + kCompanionExtension);
    // The companion first: a held job is never without its list of sends.
    // Both steps return only once the new name is on disk (the move flushes
    // the job's data before the rename), so no crash leaves a held name
    // pointing at nothing.
    if (!platform::CreateFileNoReplace(companionPath, text)) {
      // Only a taken name leads to another try. Any other error ends the hold with that error as
      // the last error.
      if (platform::GetLastError() == platform::kErrorFileExists) continue;
      return false;
    }
    // A failed move withdraws the companion just created, so the folder gains nothing. A taken job
    // name tries the next base.
    if (!platform::MoveFileNoReplace(jobFile, job)) {
      const bool taken = platform::GetLastError() == platform::kErrorFileExists;
      Withdraw(companionPath);
      if (taken) continue;
      return false;
    }
    // The reported path is built from `folder`, while the files themselves were made through
    // `held`'s entries.
    heldJob = platform::JoinPath(folder, base + kJobExtension);
    return true;
  }
  // Every name was taken, so the error of the last collision is reported.
  platform::SetLastError(platform::kErrorFileExists);
  return false;
}

bool ListKeptJobs(const AnsiString& folder, std::vector<AnsiString>& records) {
  records.clear();
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, entries)) return false;
  for (const platform::DirectoryEntry& entry : entries) {
    // Dot names and directories are skipped, as in ListHeldJobs.
    if (!entry.isDirectory && !entry.name.empty() && entry.name[0] != '.' && EndsWith(entry.name, ".run")) {
      records.push_back(entry.name);
    }
  }
  std::sort(records.begin(), records.end());
  return true;
}

bool ListHeldJobs(const AnsiString& folder, std::vector<AnsiString>& jobs, std::vector<AnsiString>& leftovers) {
  jobs.clear();
  leftovers.clear();
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, entries)) return false;
  std::set<AnsiString> names;
  for (const platform::DirectoryEntry& entry : entries) {
    // Dot names are the temporary files of a publication in progress.
    if (!entry.isDirectory && !entry.name.empty() && entry.name[0] != '.') names.insert(entry.name);
  }
  for (const AnsiString& name : names) {
    if (EndsWith(name, kJobExtension)) {
      jobs.push_back(name);
    } else if (EndsWith(name, kCompanionExtension)) {
      const AnsiString job = name.substr(0, name.size() - (sizeof kCompanionExtension - 1)) + kJobExtension;
      // A companion counts as a leftover only when no job of its base name is present. A job
      // without a companion is still listed as a job.
      if (names.count(job) == 0) leftovers.push_back(name);
    }
  }
  return true;
}

// Each read starts at the length already read and stops at the first short read. A file whose size
// is a multiple of 4096 ends with a read of zero bytes.
bool ReadHeldCompanion(const AnsiString& path, HeldCompanion& companion) {
  platform::FileHandle file;
  if (!platform::OpenExistingRegular(path, false, file)) return false;
  AnsiString text;
  char buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (!platform::ReadAt(file.get(), text.size(), buffer, sizeof buffer, got)) return false;
    text.append(buffer, got);
    // Checked after each chunk, so at most one buffer past the limit is ever held.
    if (text.size() > kCompanionLimit) {
      platform::SetLastError(platform::kErrorFileTooLarge);
      return false;
    }
    if (got < sizeof buffer) break;
  }
  if (ParseHeldCompanion(text, companion)) return true;
  platform::SetLastError(platform::kErrorInvalidData);
  return false;
}
