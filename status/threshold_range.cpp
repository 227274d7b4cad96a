/*
 * Parses the range syntax by hand. An optional "@" turns the alert to inside the range. After it
 * comes either a lone upper bound, whose low is 0, or "start:end". An empty start means 0, "~"
 * means no lower bound, and an empty end means no upper bound. RangeAlerts tests a value against
 * whichever bounds are set.
 */
#include "status/threshold_range.h"

#include <charconv>

namespace {

// Takes an optional sign, digits and at most one '.'; for example "-2.5" gives -2.5. A second '.',
// any other character, or no digit at all (".", "-") fails.
bool Number(std::string_view text, double& value) {
  if (text.empty()) return false;
  // from_chars for double is not in every standard library this builds
  // with; the values are plain decimals.
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  double result = 0;
  double scale = 0;
  bool digit = false;
  for (const char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      if (scale == 0) {
        result = result * 10 + (c - '0');
      } else {
        scale /= 10;
        result += (c - '0') * scale;
      }
    } else {
      return false;
    }
  }
  value = negative ? -result : result;
  return digit;
}

}  // namespace

bool ParseThresholdRange(std::string_view text, ThresholdRange& range) {
  // Resets first, so bounds from an earlier call never carry over.
  range = ThresholdRange{};
  range.text = std::string(text);
  if (!text.empty() && text.front() == '@') {
    range.inside = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  const std::size_t colon = text.find(':');
  double value = 0;
  if (colon == std::string_view::npos) {
    if (!Number(text, value)) return false;
    range.low = 0;
    range.high = value;
  } else {
    const std::string_view start = text.substr(0, colon);
    const std::string_view end = text.substr(colon + 1);
    if (start.empty()) {
      range.low = 0;
    } else if (start != "~") {
      if (!Number(start, value)) return false;
      range.low = value;
    }
    if (!end.empty()) {
      if (!Number(end, value)) return false;
      range.high = value;
    }
  }
  // "20:10" fails here, while "10:10" passes and holds only that value.
  return !(range.low && range.high && *range.low > *range.high);
}

bool RangeAlerts(const ThresholdRange& range, double value) {
  const bool within = (!range.low || value >= *range.low) && (!range.high || value <= *range.high);
  // With "10", the value 12 lies outside, so it alerts. With "@10:20", the value 15 alerts.
  return range.inside ? within : !within;
}
