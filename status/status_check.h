#pragma once
// The monitoring check: the report's five measures against warning and
// critical thresholds, as one status line with performance data and the
// Monitoring Plugins exit codes.
#include <array>
#include <string>
#include <string_view>

#include "status/status_report.h"
#include "status/threshold_range.h"

inline constexpr int kCheckOk = 0;
inline constexpr int kCheckWarning = 1;
inline constexpr int kCheckCritical = 2;
inline constexpr int kCheckUnknown = 3;

enum class Measure { FailedSends, KeptJobs, HeldJobs, OldestHeldSeconds, InDoubt };
inline constexpr int kMeasureCount = 5;
// "failed_sends", "kept_jobs", "held_jobs", "oldest_held_s", "in_doubt".
const char* MeasureName(Measure measure);

struct CheckThresholds {
  std::array<ThresholdRange, kMeasureCount> warning;
  std::array<ThresholdRange, kMeasureCount> critical;
  std::array<bool, kMeasureCount> hasWarning{};
  std::array<bool, kMeasureCount> hasCritical{};
};

// Any failed send, kept job or delivery in doubt is critical, a job held an
// hour or more a warning.
CheckThresholds DefaultThresholds();

// Sets one threshold from "<measure>=<range>" (an empty range removes it).
// False with `error` set for an unknown measure or a bad range.
bool SetThreshold(CheckThresholds& thresholds, bool critical, std::string_view assignment, std::string& error);

struct CheckResult {
  int exitCode = kCheckOk;
  std::string line;  // "RDX64 <STATE> - ... | <performance data>"
};

// `windowText` says what the window is ("today", "since 2h") in the line.
CheckResult EvaluateCheck(const StatusReport& report, const CheckThresholds& thresholds, const std::string& windowText);
