#pragma once
// The rdx64status command line and its run.
#include <iosfwd>
#include <string>
#include <vector>

#include "status/status_check.h"

enum class StatusMode { Text, Json, Check };

struct StatusCommand {
  StatusMode mode = StatusMode::Text;
  bool hasDay = false;
  int64_t day = 0;  // local civil seconds of the day's start
  bool hasSince = false;
  int64_t sinceSeconds = 0;
  std::string sinceText;  // as given, for the check's line
  int64_t graceSeconds = 300;
  CheckThresholds thresholds = DefaultThresholds();
  bool help = false;
};

// Exit statuses of the report (the check uses the Monitoring Plugins codes).
inline constexpr int kStatusRead = 0;
inline constexpr int kStatusIncomplete = 1;  // something could not be read
inline constexpr int kStatusWrongArguments = 2;

// The arguments after the program path. False with `error` set.
bool ParseStatusArguments(const std::vector<std::string>& arguments, StatusCommand& command, std::string& error);
// "30m", "2h", "1d", "90s" or plain seconds; at most 31 days.
bool ParseDuration(const std::string& text, int64_t& seconds);

extern const char kStatusUsage[];

// Runs the command; the exit status.
int RunStatus(const StatusCommand& command, std::ostream& out);
