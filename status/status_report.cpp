/*
 * Builds the StatusReport from the common data folder: the daily logs that overlap the requested
 * window, then the held jobs and the monitor folder. A source that exists but cannot be read adds
 * a "path: reason" line to `unreadable`, and collection goes on. When the data folder is unknown,
 * only `now` and `window` are filled.
 */
#include "status/status_report.h"

#include "status/local_time.h"
#include "status/log_reader.h"
#include "support/platform/clock.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"
#include "support/platform/win_error_text.h"
#include "support/system_helpers.h"

namespace {

constexpr int64_t kDay = 86400;

// Reads the thread's last error, so it must be called straight after the read that failed.
std::string Unreadable(const std::string& path) {
  return path + ": " + platform::SysErrorMessage(platform::GetLastError());
}

// Not-found errors mean the daily log does not exist, which counts as a day without runs.
bool IsMissing() {
  const uint32_t error = platform::GetLastError();
  return error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound;
}

}  // namespace

TimeWindow DayWindow(int64_t day) {
  const int64_t start = StartOfDay(day);
  // The window runs from the day's first second to its last one, inclusive: S to S+86399.
  return {start, start + kDay - 1};
}

TimeWindow SinceWindow(int64_t now, int64_t seconds) { return {now - seconds, now}; }

int64_t LocalNow() { return CivilSeconds(platform::GetLocalTime()); }

std::string DailyLogPath(const std::string& dataDir, int64_t day) {
  return platform::JoinPath(dataDir, "Stampline/rdx64" + DayText(day) + ".txt");
}

StatusReport CollectStatus(const StatusOptions& options) {
  StatusReport report;
  report.now = LocalNow();
  report.window = options.window;
  AnsiString dataDir;
  GetCommonAppDataDir(dataDir);
  report.dataDir = dataDir;
  if (dataDir.empty()) {
    report.unreadable.push_back("the common data folder is not known");
    return report;
  }

  const std::string logFolder = platform::JoinPath(dataDir, "Stampline");
  if (!platform::DirectoryExists(logFolder)) {
    // The router cannot log at all without it.
    report.unreadable.push_back(logFolder + ": the router's log folder does not exist");
  } else {
    // Starts at the beginning of the day that holds `from`. A window from 10:00 on day 1 to 09:00
    // on day 3 reads the logs of days 1, 2 and 3, and AddLogLine still filters each line against
    // the window.
    for (int64_t day = StartOfDay(options.window.from); day <= options.window.to; day += kDay) {
      const std::string path = DailyLogPath(dataDir, day);
      report.logFiles.push_back(path);
      const bool read = ForEachLogLine(
          path, [&](std::string_view line) { AddLogLine(report.deliveries, options.window, line); });
      // IsMissing must run right after ForEachLogLine fails, while the last error is still the one
      // it set.
      if (!read && !IsMissing()) report.unreadable.push_back(Unreadable(path));
    }
  }

  // The held jobs and the monitor folder are read even when the log folder is missing.
  if (!ReadHeldOverview(dataDir, options.graceSeconds, report.held)) report.unreadable.push_back(Unreadable(report.held.folder));
  const std::string monitorFolder = MonitorFolderPath(dataDir);
  if (!ReadMonitorFolder(monitorFolder, options.graceSeconds, report.monitor)) {
    report.unreadable.push_back(Unreadable(monitorFolder));
  }
  return report;
}
