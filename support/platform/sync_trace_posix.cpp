#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "support/platform/file_handle.h"
#include "support/platform/sync_trace_posix.h"

namespace platform {

namespace {

// A path through a pinned folder ("/proc/self/fd/<n>/name") is traced under
// the folder's own name, as the reader of the trace knows it.
std::string ReadablePath(const std::string& path) {
  const std::string prefix = "/proc/self/fd/";
  if (path.compare(0, prefix.size(), prefix) != 0) return path;
  const std::size_t end = path.find('/', prefix.size());
  const std::string link = path.substr(0, end);
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return path;
  return std::string(target, static_cast<std::size_t>(n)) + (end == std::string::npos ? "" : path.substr(end));
}

}  // namespace

void TraceSyncCall(const char* kind, const std::string& path) {
  const char* traceFile = std::getenv("CORVANTA_TEST_SYNC_TRACE");
  if (traceFile == nullptr || *traceFile == '\0') return;
  FileHandle trace(::open(traceFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (!trace.valid()) return;
  const std::string line = std::string(kind) + " " + ReadablePath(path) + "\n";
  // One write per line: O_APPEND keeps lines of concurrent writers whole.
  [[maybe_unused]] const ssize_t written = ::write(trace.get(), line.data(), line.size());
}

}  // namespace platform
