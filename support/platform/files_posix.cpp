#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "support/platform/file_publish.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/sync_trace_posix.h"
#include "support/platform/win_error.h"

namespace platform {

namespace {

bool Fail(int error) {
  SetLastErrorFromErrno(error);
  return false;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool SyncFolderOf(const std::string& path) { return SyncFolder(FolderOf(path)); }

// Opens a file to read it whole: a link, FIFO, device or folder in its place
// is refused (error 5), and the open never waits for a writer.
bool OpenRegularSource(const std::string& path, FileHandle& file) {
  FileHandle in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!in.valid()) return Fail(errno == ELOOP ? EACCES : errno);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return Fail(EACCES);
  const int status = ::fcntl(in.get(), F_GETFL);
  if (status >= 0) ::fcntl(in.get(), F_SETFL, status & ~O_NONBLOCK);
  file = std::move(in);
  return true;
}

bool CopyData(int from, int to) {
  bool useKernelCopy = true;
  for (;;) {
    if (useKernelCopy) {
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF) {
        return Fail(errno);
      }
      useKernelCopy = false;  // falls back to the plain loop from the current offsets
    }
    std::unique_ptr<char[]> buffer(new char[1 << 16]);
    for (;;) {
      const ssize_t n = ::read(from, buffer.get(), 1 << 16);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno);
      if (n == 0) return true;
      if (!WriteAll(to, buffer.get(), static_cast<std::size_t>(n))) return false;
    }
  }
}

// Copies `source` into a file that appears as `target` only whole and on
// disk, never replacing anything; a failure leaves nothing behind.
bool CopyToNewFile(const std::string& source, const std::string& target) {
  FileHandle in;
  if (!OpenRegularSource(source, in)) return false;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return Fail(errno);
  // Cheap early refusal; the publish step is what really guarantees it.
  if (PathEntryExists(target)) return Fail(EEXIST);

  PendingFile out;
  if (!out.Create(FolderOf(target), st.st_mode & 0777)) return false;
  ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (!CopyData(in.get(), out.fd())) return false;
  return out.Publish(target, true);
}

// A folder made for others to read (the proxy data a collector takes, held
// jobs, copies) is of no use to them when it carries the creator's umask:
// cupsd starts backends with 077. A new folder therefore takes its parent's
// group and permission bits, set-group-id included, whatever the umask; never
// more than group write and never the sticky bit (a folder made in /tmp is
// not everyone's), and always full rights for its owner.
bool ShareLikeParent(const std::string& folder, const std::string& parent) {
  struct stat above {};
  if (::stat(parent.c_str(), &above) != 0) return Fail(errno);
  // Through the opened folder itself: a group member may have put a link
  // in its place since, and a mode must never land on what a link names.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  struct stat made {};
  bool ok = ::fstat(fd, &made) == 0;
  // Only a member of the parent's group (or root) may hand the folder to
  // it; anyone else keeps the group the system gave, as before.
  if (ok && made.st_gid != above.st_gid && ::fchown(fd, static_cast<uid_t>(-1), above.st_gid) != 0 &&
      errno != EPERM) {
    ok = false;
  }
  const mode_t mode = (above.st_mode & (S_ISGID | 0775)) | S_IRWXU;
  if (ok && ::fchmod(fd, mode) != 0) ok = false;
  const int error = errno;
  ::close(fd);
  return ok ? true : Fail(error);
}

}  // namespace

bool FileHandle::Close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) return Fail(errno);
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PathEntryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool IsRegularFileEntry(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) throw InOutError("Unable to create directory");
  if (path.find('\0') != std::string::npos) throw InOutError("Invalid path");
  std::string current = path;
  while (current.size() > 1 && current.back() == '/') current.pop_back();
  if (DirectoryExists(current)) return true;
  const std::string parent = FolderOf(current);
  if (parent != current && !DirectoryExists(parent)) {
    if (!ForceDirectories(parent)) return false;
  }
  if (::mkdir(current.c_str(), 0775) == 0) return ShareLikeParent(current, parent);
  if (errno != EEXIST) return Fail(errno);
  if (!DirectoryExists(current)) return Fail(ENOTDIR);
  return true;
}

bool OpenForAppend(const std::string& path, FileHandle& file, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return Fail(errno);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  file = FileHandle(fd);
  return true;
}

bool OpenForRead(const std::string& path, FileHandle& file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(EISDIR);
  }
  file = FileHandle(fd);
  return true;
}

bool OpenForReadWrite(const std::string& path, FileHandle& file, unsigned mode) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return Fail(errno);
  file = FileHandle(fd);
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    if (n == 0) return Fail(ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  FileHandle file;
  if (!OpenForRead(path, file)) return false;
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  contents = std::move(data);
  return true;
}

bool CopyFileNoReplace(const std::string& source, const std::string& target) {
  SetLastError(kErrorSuccess);
  return CopyToNewFile(source, target);
}

bool MoveFileNoReplace(const std::string& source, const std::string& target) {
  SetLastError(kErrorSuccess);
  {
    // The data must be on disk before the name moves: a renamed file whose
    // data was never written out can come back empty after a power cut.
    FileHandle in;
    if (!OpenRegularSource(source, in)) return false;
    TraceSyncCall("file", target);
    if (::fsync(in.get()) != 0 && errno != EINVAL) return Fail(errno);
  }
  if (PathEntryExists(target)) return Fail(EEXIST);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    // The move has happened and cannot be undone; flushing the folders only
    // hardens it, so its failure must not be reported as a failed move.
    SyncFolderOf(target);
    if (FolderOf(source) != FolderOf(target)) SyncFolderOf(source);
    SetLastError(kErrorSuccess);
    return true;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    // No RENAME_NOREPLACE here: link then unlink never replaces either.
    if (::link(source.c_str(), target.c_str()) == 0) {
      if (::unlink(source.c_str()) != 0) {
        const int error = errno;
        ::unlink(target.c_str());
        return Fail(error);
      }
      SyncFolderOf(target);
      if (FolderOf(source) != FolderOf(target)) SyncFolderOf(source);
      SetLastError(kErrorSuccess);
      return true;
    }
    if (errno != EXDEV && errno != EPERM) return Fail(errno);
  } else if (errno != EXDEV) {
    return Fail(errno);
  }
  if (!CopyToNewFile(source, target)) return false;
  if (!DeleteFile(source)) {
    // The source stays, so the copy must go: a failed move leaves one file.
    const uint32_t error = GetLastError();
    ::unlink(target.c_str());
    SyncFolderOf(target);
    SetLastError(error);
    return false;
  }
  SyncFolderOf(source);
  SetLastError(kErrorSuccess);
  return true;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& contents, unsigned mode) {
  PendingFile out;
  if (!out.Create(FolderOf(path), mode)) return false;
  if (!WriteAll(out.fd(), contents.data(), contents.size())) return false;
  return out.PublishReplacing(path, true);
}

bool CreateFileNoReplace(const std::string& path, const std::string& contents, unsigned mode) {
  SetLastError(kErrorSuccess);
  if (PathEntryExists(path)) return Fail(EEXIST);
  PendingFile out;
  if (!out.Create(FolderOf(path), mode)) return false;
  if (!WriteAll(out.fd(), contents.data(), contents.size())) return false;
  return out.Publish(path, true);
}

bool CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      FileHandle& file, std::string& path, unsigned mode) {
  if (suffix.size() > 255) return Fail(ENAMETOOLONG);
  std::string pattern = JoinPath(folder, prefix + "XXXXXX" + suffix);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  FileHandle created(fd);
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::unlink(buffer.data());
    return Fail(error);
  }
  file = std::move(created);
  path.assign(buffer.data());
  return true;
}

bool CopyFileData(int from, int to) {
  SetLastError(kErrorSuccess);
  return CopyData(from, to);
}

bool DeleteFile(const std::string& path) {
  TraceSyncCall("delete", path);
  if (::unlink(path.c_str()) != 0) return Fail(errno);
  return true;
}

bool GetFileSize(int fd, uint64_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(errno);
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool GetShortPathName(const std::string& path, std::string& shortPath) {
  if (::access(path.c_str(), F_OK) != 0) return Fail(errno);
  shortPath = path;
  return true;
}

}  // namespace platform
