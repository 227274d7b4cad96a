#pragma once
// What the router's log says about a span of time, gathered line by line:
// counters and short bounded lists only, so that a day of any length costs
// the same memory.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "status/log_line.h"

struct TimeWindow {
  int64_t from = 0;  // local civil seconds, both ends included
  int64_t to = 0;
};

struct DestinationCounts {
  uint64_t delivered = 0;
  uint64_t failed = 0;
  uint64_t resentDelivered = 0;
  uint64_t resentFailed = 0;
  std::map<int32_t, uint64_t> failures;  // result code -> how many, sends and resends
};

struct HourCounts {
  uint64_t sends = 0;
  uint64_t failed = 0;
};

// One log line that needs attention, kept as written.
struct NotedLine {
  int64_t time = 0;
  std::string text;
};

struct DeliverySummary {
  // (host:port, printer) -> counts. Past kMaxDestinations pairs the rest are
  // added up under the pair ("(other)", "(other)").
  std::map<std::pair<std::string, std::string>, DestinationCounts> destinations;
  uint64_t sends = 0;
  uint64_t failedSends = 0;
  uint64_t resends = 0;
  uint64_t failedResends = 0;
  uint64_t heldByRouter = 0;  // "Kept ... for a resend"
  uint64_t heldRemoved = 0;   // delivered on a resend and removed
  uint64_t resendProblems = 0;
  uint64_t keptRuns = 0;  // runs that left their job in the monitor folder
  std::array<uint64_t, kKeptReasonCount> keptByReason{};
  std::vector<NotedLine> lastKept;  // the latest kMaxNoted
  std::map<std::string, uint64_t> printersNotFound;  // at most kMaxPrinters names, then "(other)"
  uint64_t unknownLines = 0;
  std::vector<NotedLine> firstUnknown;  // the first kMaxNoted
  std::array<HourCounts, 24> hours{};   // sends by the hour of the day of their line
};

inline constexpr std::size_t kMaxDestinations = 500;
inline constexpr std::size_t kMaxPrinters = 200;
inline constexpr std::size_t kMaxNoted = 20;

// Adds one log line (raw text without its line end) to `summary` when its
// stamp lies in `window`; a line without a stamp is counted as unknown.
void AddLogLine(DeliverySummary& summary, const TimeWindow& window, std::string_view text);
