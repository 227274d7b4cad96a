/*
 * Takes a file's age from lstat's modification time against the current time, and clamps a future
 * time stamp to zero. A failure stores errno as the last error.
 */
#include "support/platform/file_age.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "support/platform/win_error.h"

namespace platform {

bool GetFileAgeSeconds(const std::string& path, int64_t& seconds) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  const int64_t age = static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(st.st_mtime);
  seconds = age < 0 ? 0 : age;
  return true;
}

}  // namespace platform
