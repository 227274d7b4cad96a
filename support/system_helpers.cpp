/*
 * Process-wide helpers: the common application data folder, a file's version as text, and the
 * application title. The title is kept behind a mutex so that message boxes from any thread read a
 * whole copy. The remaining calls forward to the platform layer.
 */
#include "support/system_helpers.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "support/platform/paths.h"
#include "support/platform/process_identity.h"
#include "support/platform/system_info.h"
#include "support/platform/version_record.h"

namespace {
// Function-local statics are built on first call, thread-safely, so the title works whatever the
// order of static initialization.
std::mutex& TitleMutex() {
  static std::mutex mutex;
  return mutex;
}
AnsiString& Title() {
  static AnsiString title;
  return title;
}
}  // namespace

bool GetCommonAppDataDir(AnsiString& dir, AppDataSuccessRule rule) {
  std::string folder;
  const long result = platform::QueryCommonAppDataFolder(folder);
  // The rule decides whether any non-negative result counts as success or only zero.
  const bool ok = rule == AppDataSuccessRule::NotNegative ? result >= 0 : result == 0;
  if (!ok) return false;
  // A delimiter is added only when missing; for example "/var/lib" becomes "/var/lib/Corvanta".
  if (folder.empty() || folder.back() != platform::kPathDelimiter) folder.push_back(platform::kPathDelimiter);
  dir = folder + "Corvanta";
  return true;
}

void GetFileVersionText(const char* fileName, AnsiString& text) {
  const std::string path = fileName != nullptr ? std::string(fileName) : platform::ExecutablePath();
  // "Undefined" stays when there is no record; an exception keeps it and appends ", error: " and
  // the message.
  text = "Undefined";
  try {
    VersionRecord record;
    if (!ReadVersionRecord(path, record)) return;
    char buffer[64];
    // The uint16_t parts promote to int for %d; the longest text, "65535.65535.65535.65535", fits
    // in 64 bytes.
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", record.file[0], record.file[1], record.file[2],
                  record.file[3]);
    text = buffer;
  } catch (const std::exception& e) {
    text += ", error: ";
    text += e.what();
  }
}

void SetApplicationTitle(const AnsiString& title) {
  std::lock_guard<std::mutex> lock(TitleMutex());
  Title() = title;
}

AnsiString GetApplicationTitle() {
  std::lock_guard<std::mutex> lock(TitleMutex());
  return Title();
}

int32_t AppMessageBox(const AnsiString& text, int32_t flags) {
  // The title is copied under the lock, so the lock is not held while the box is shown.
  return platform::ShowMessageBox(GetApplicationTitle(), text, flags);
}

bool HasAdminRights() { return platform::HasAdministratorRights(); }

bool Is64BitWindows() { return platform::IsNative64Bit(); }
