#pragma once
// A threshold in the Monitoring Plugins range syntax: "10" (alert outside
// 0..10), "10:" (below 10), "~:10" (above 10), "10:20" (outside 10..20),
// "@10:20" (inside 10..20). An empty text is no threshold.
#include <optional>
#include <string>
#include <string_view>

struct ThresholdRange {
  std::optional<double> low;   // none: minus infinity
  std::optional<double> high;  // none: infinity
  bool inside = false;         // "@": alert inside the range
  std::string text;            // as given, for the performance data
};

// False for text that is not a range (or whose start lies above its end).
bool ParseThresholdRange(std::string_view text, ThresholdRange& range);
// True when `value` must raise the alert this range stands for.
bool RangeAlerts(const ThresholdRange& range, double value);
