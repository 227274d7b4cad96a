/*
 * Compares the user id from fstat of the open descriptor with the one from lstat of the path, so a
 * symbolic link is judged by its own owner.
 */
#include <sys/stat.h>

#include <cerrno>

#include "support/platform/file_owner.h"
#include "support/platform/win_error.h"

namespace platform {

bool SameOwner(int fd, const std::string& path, bool& same) {
  struct stat open {}, entry {};
  if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &entry) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  same = open.st_uid == entry.st_uid;
  return true;
}

}  // namespace platform
