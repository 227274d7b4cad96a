/*
 * Writes one stamped line per call to a per-day file in the common data folder. The folder is
 * created on demand. The file is opened for append, and the line is written while a byte-range
 * lock over the first 32 bytes is held, so concurrent writers do not interleave. Every failure
 * returns quietly.
 */
#include "standins/monitor_win32/monitor_log_win32.h"

#include <cstdio>

#include "support/platform/clock.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/range_lock.h"

namespace rdxmon {

void MonitorLog(const std::string& text) {
  const platform::SystemTime now = platform::GetLocalTime();
  const std::string folder = platform::JoinPath(platform::CommonAppDataFolder(), "Corvanta/Stampline");
  char name[32];
  // Year, month and day as 4+2+2 digits give one file name per day.
  std::snprintf(name, sizeof name, "rdx32mon%04d%02d%02d.txt", now.year, now.month, now.day);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  try {
    platform::ForceDirectories(folder);
  } catch (...) {
    return;
  }
  platform::FileHandle file;
  if (!platform::OpenForAppend(platform::JoinPath(folder, name), file)) return;
  // One line whole, also with several printing processes.
  platform::RangeLock lock;
  lock.Lock(file.get(), 0, 32);
  const std::string line = stamp + text + "\r\n";
  platform::WriteAll(file.get(), line.data(), line.size());
}

}  // namespace rdxmon
