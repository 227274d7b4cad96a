// The folder is opened with O_PATH and O_NOFOLLOW, and every later path goes
// through /proc/self/fd/<n>/, which the kernel resolves to the opened folder
// itself, not to whatever its name means now. Without /proc (a bare chroot)
// the checked name is used as it is: the link check still holds, the
// pinning does not.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/platform/pinned_folder.h"
#include "support/platform/win_error.h"

namespace platform {

namespace {

bool Fail(int error) {
  SetLastErrorFromErrno(error);
  return false;
}

}  // namespace

void PinnedFolder::Close() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  handle_ = kNone;
  path_.clear();
}

bool PinnedFolder::Open(const std::string& path) {
  Close();
  // With O_PATH and O_NOFOLLOW a link opens as itself, so the entry's own
  // type decides: a link is refused as access denied, as the other no-follow
  // opens of the layer do; a file in the folder's place is "path not found".
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  struct stat entry {};
  if (::fstat(fd, &entry) != 0 || !S_ISDIR(entry.st_mode)) {
    const int error = S_ISLNK(entry.st_mode) ? EACCES : ENOTDIR;
    ::close(fd);
    return Fail(error);
  }
  handle_ = fd;
  const std::string pinned = "/proc/self/fd/" + std::to_string(fd);
  struct stat viaProc {}, opened {};
  const bool procWorks = ::stat(pinned.c_str(), &viaProc) == 0 && ::fstat(fd, &opened) == 0 &&
                         viaProc.st_dev == opened.st_dev && viaProc.st_ino == opened.st_ino;
  path_ = procWorks ? pinned : path;
  return true;
}

bool PinnedFolder::ActAsOwner() const {
  if (handle_ == kNone) return Fail(EBADF);
  if (::geteuid() != 0) return true;
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return Fail(errno);
  if (st.st_uid == 0) return true;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(st.st_gid, st.st_gid, st.st_gid) != 0 ||
      ::setresuid(st.st_uid, st.st_uid, st.st_uid) != 0) {
    return Fail(errno);
  }
  return true;
}

}  // namespace platform
