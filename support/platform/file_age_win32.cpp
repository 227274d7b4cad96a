/*
 * Takes a file's age from its last-write FILETIME against the system time. Both count
 * 100-nanosecond ticks from the same epoch, so the difference divided by ten million gives whole
 * seconds.
 */
#include "support/platform/file_age.h"

#include "support/platform/win32_text.h"

namespace platform {

namespace {
int64_t FileTimeTicks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
}  // namespace

bool GetFileAgeSeconds(const std::string& path, int64_t& seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() || !::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
    return FailWithSystemError();
  }
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100-nanosecond steps.
  const int64_t age = (FileTimeTicks(now) - FileTimeTicks(data.ftLastWriteTime)) / 10000000;
  // A time stamp in the future gives 0, not a negative age.
  seconds = age < 0 ? 0 : age;
  return true;
}

}  // namespace platform
