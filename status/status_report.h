#pragma once
// Everything the status command and the Deliveries window show: the log's
// summary for a span of time, the held jobs and the jobs kept in the monitor
// folder, and what could not be read.
#include <cstdint>
#include <string>
#include <vector>

#include "status/delivery_summary.h"
#include "status/held_overview.h"
#include "status/monitor_folder.h"

struct StatusOptions {
  TimeWindow window;
  // A job file in the monitor folder younger than this is taken to be
  // routed right now, not kept.
  int64_t graceSeconds = 300;
};

struct StatusReport {
  int64_t now = 0;  // local civil seconds when collected
  TimeWindow window;
  std::string dataDir;
  std::vector<std::string> logFiles;  // the daily logs the window covers
  DeliverySummary deliveries;
  HeldOverview held;
  MonitorFolderState monitor;
  // What could not be read ("<path>: <reason>"); not empty means the
  // figures are incomplete.
  std::vector<std::string> unreadable;
};

// The window of the whole day `day` (its first second), and of the last
// `seconds` up to `now`.
TimeWindow DayWindow(int64_t day);
TimeWindow SinceWindow(int64_t now, int64_t seconds);
// The local time now, as the router stamps its lines.
int64_t LocalNow();

// The daily log of the day `day` falls in, below `dataDir`.
std::string DailyLogPath(const std::string& dataDir, int64_t day);

// Collects the report for the installation's data folder. A missing daily
// log is a day without runs; a log or folder that exists but cannot be read
// is named in `unreadable`.
StatusReport CollectStatus(const StatusOptions& options);
