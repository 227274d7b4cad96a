/*
 * Folds router log lines, one at a time, into a DeliverySummary. Each line is parsed, skipped when
 * its stamp lies outside the window, and counted by its kind. Memory stays bounded: the
 * destination and printer maps send new keys to an "(other)" entry once full, and the noted-line
 * lists hold at most kMaxNoted lines.
 */
#include "status/delivery_summary.h"

#include "router/client_binding.h"
#include "status/local_time.h"

namespace {

const std::string kOther = "(other)";

// A key already present is always counted under itself. Only a new key arriving when the map holds
// `limit` entries goes to `other`, and creating that entry can take the map to limit + 1.
template <typename Map, typename Key>
typename Map::mapped_type& BoundedEntry(Map& map, Key&& key, std::size_t limit, const Key& other) {
  auto found = map.find(key);
  if (found != map.end()) return found->second;
  if (map.size() >= limit) return map[other];
  return map[std::forward<Key>(key)];
}

// With keepLatest the oldest line is dropped, so the list ends as the last kMaxNoted lines.
// Without it the list stops growing at the first kMaxNoted.
void Note(std::vector<NotedLine>& noted, const LogLine& line, bool keepLatest) {
  if (noted.size() >= kMaxNoted) {
    if (!keepLatest) return;
    noted.erase(noted.begin());
  }
  noted.push_back({line.time, std::string(line.message)});
}

void AddSend(DeliverySummary& summary, const LogLine& line) {
  const bool delivered = SendReachedBackEnd(line.result);
  DestinationCounts& counts =
      BoundedEntry(summary.destinations, std::make_pair(std::string(line.hostPort), std::string(line.printer)),
                   kMaxDestinations, std::make_pair(kOther, kOther));
  // Failures by result code count resends too, while the hourly and total send counters below
  // count only first sends.
  if (!delivered) ++counts.failures[line.result];
  if (line.kind == LogLineKind::Resend) {
    ++summary.resends;
    ++(delivered ? counts.resentDelivered : counts.resentFailed);
    if (!delivered) ++summary.failedResends;
    return;
  }
  ++summary.sends;
  ++(delivered ? counts.delivered : counts.failed);
  // ParseLogLine classifies only stamped lines, so a Send or Resend always has a real time to take
  // the hour from.
  HourCounts& hour = summary.hours[static_cast<std::size_t>(HourOfDay(line.time))];
  ++hour.sends;
  if (!delivered) {
    ++summary.failedSends;
    ++hour.failed;
  }
}

}  // namespace

void AddLogLine(DeliverySummary& summary, const TimeWindow& window, std::string_view text) {
  const LogLine line = ParseLogLine(text);
  // An unstamped line skips the window test and, left Unknown by the parser, is counted and noted
  // as unknown.
  if (line.hasTime && (line.time < window.from || line.time > window.to)) return;
  switch (line.kind) {
    case LogLineKind::Send:
    case LogLineKind::Resend:
      AddSend(summary, line);
      break;
    case LogLineKind::Held:
      ++summary.heldByRouter;
      break;
    case LogLineKind::HeldRemoved:
      ++summary.heldRemoved;
      break;
    case LogLineKind::ResendProblem:
      ++summary.resendProblems;
      break;
    case LogLineKind::Kept:
      ++summary.keptRuns;
      ++summary.keptByReason[static_cast<std::size_t>(line.keptReason)];
      Note(summary.lastKept, line, true);
      break;
    case LogLineKind::PrinterNotFound:
      ++BoundedEntry(summary.printersNotFound, std::string(line.printer), kMaxPrinters, kOther);
      break;
    case LogLineKind::Unknown:
      ++summary.unknownLines;
      Note(summary.firstUnknown, line, false);
      break;
  }
}
