/*
 * Writes a StatusReport for people as indented text and for scripts as one JSON object on one
 * line. Both walk the report in much the same order: deliveries per destination, kept runs,
 * printers missing from the table, resend counts, the monitor folder, held jobs, and unrecognised
 * lines. JSON adds the log file list, the current time and the hourly counts. JsonArray writes a
 * bracketed, comma-separated list by calling a writer for each item.
 */
#include "status/status_output.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "status/local_time.h"
#include "status/result_meaning.h"

namespace {

std::string Duration(int64_t seconds) {
  char text[64];
  // Under an hour, 125 gives "2m05s"; from an hour up, 3725 gives "1h02m", with the seconds
  // dropped.
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lldm%02llds", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lldh%02lldm", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
  }
  return text;
}

const HeldJobInfo* OldestHeld(const StatusReport& report) {
  const HeldJobInfo* oldest = nullptr;
  for (const HeldJobInfo& job : report.held.jobs) {
    // Only stamped jobs compete: the smallest heldAt wins, the first is kept on a tie, and null
    // comes back when none is stamped.
    if (job.hasHeldAt && (oldest == nullptr || job.heldAt < oldest->heldAt)) oldest = &job;
  }
  return oldest;
}

// JSON text: quotes, backslashes and control characters escaped; bytes that
// are not ASCII pass as they are (the router's text is UTF-8).
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Compared as unsigned so bytes from 0x80 up are not read as negative and escaped as control
    // bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

template <typename Items, typename WriteItem>
void JsonArray(std::ostream& out, const Items& items, WriteItem writeItem) {
  out << '[';
  // The comma goes before every item but the first, so an empty list prints [].
  bool first = true;
  for (const auto& item : items) {
    if (!first) out << ',';
    first = false;
    writeItem(item);
  }
  out << ']';
}

}  // namespace

void WriteStatusText(const StatusReport& report, std::ostream& out) {
  const DeliverySummary& d = report.deliveries;
  out << "Deliveries from " << FormatStamp(report.window.from) << " to " << FormatStamp(report.window.to) << "\n";
  // Unreadable sources come right under the window, so the reader sees at once that the counts may
  // be short.
  for (const std::string& problem : report.unreadable) out << "  CANNOT READ " << problem << "\n";
  out << "\nSpooler sends: " << d.sends << ", failed " << d.failedSends << "; resends: " << d.resends
      << ", failed " << d.failedResends << "\n";
  // Each destination is a host:port and printer pair, printed in the container's order. Its failed
  // result codes follow, each explained by ResultMeaning.
  for (const auto& [key, counts] : d.destinations) {
    out << "  " << key.first << " for " << key.second << ": delivered " << counts.delivered << ", failed "
        << counts.failed;
    // Resend counts appear only for a destination that had a resend.
    if (counts.resentDelivered + counts.resentFailed > 0) {
      out << "; resent " << counts.resentDelivered << ", resend failed " << counts.resentFailed;
    }
    out << "\n";
    for (const auto& [code, count] : counts.failures) {
      out << "      ret=" << code << " x" << count << ": " << ResultMeaning(code) << "\n";
    }
  }
  out << "\nRuns that kept their job in the monitor folder: " << d.keptRuns << "\n";
  // Reasons are walked by index and cast back to KeptReason, so kKeptReasonCount and the enum
  // order must agree. Reasons with no runs are left out here, while JSON lists all of them.
  for (int i = 0; i < kKeptReasonCount; ++i) {
    if (d.keptByReason[i] > 0) out << "  " << KeptReasonText(static_cast<KeptReason>(i)) << ": " << d.keptByReason[i] << "\n";
  }
  for (const NotedLine& line : d.lastKept) out << "  " << FormatStamp(line.time) << " " << line.text << "\n";
  if (!d.printersNotFound.empty()) {
    out << "\nPrinters not in the routing table:\n";
    for (const auto& [printer, count] : d.printersNotFound) out << "  " << printer << ": " << count << "\n";
  }
  out << "\nJobs kept for a resend: " << d.heldByRouter << "; delivered by a resend: " << d.heldRemoved
      << "; resend problems: " << d.resendProblems << "\n";

  // keptCount is the full count; the list below holds at most kMaxListedKept paths.
  out << "\nJobs in the monitor folder " << report.monitor.folder << ": " << report.monitor.keptCount << " kept";
  if (report.monitor.inProgress > 0) out << ", " << report.monitor.inProgress << " being routed";
  out << "\n";
  for (const WaitingJob& job : report.monitor.kept) out << "  " << job.path << " (" << Duration(job.ageSeconds) << ")\n";

  out << "\nHeld jobs in " << report.held.folder << ": " << report.held.jobs.size();
  // Printed only when some job carries a stamp, with its age measured from report.now.
  if (const HeldJobInfo* oldest = OldestHeld(report)) {
    out << ", oldest held " << oldest->heldTime << " (" << Duration(report.now - oldest->heldAt) << " ago)";
  }
  out << "\n";
  for (const HeldJobInfo& job : report.held.jobs) {
    // A job without a readable companion has no hold time or original job to show, so only its
    // name is printed.
    if (!job.readable) {
      out << "  " << job.name << ": no readable companion\n";
      continue;
    }
    out << "  " << job.name << " held " << job.heldTime << " from " << job.originalJob << "\n";
    for (const HeldDestination& send : job.failed) out << "      " << DescribeDestination(send) << "\n";
  }
  for (const std::string& leftover : report.held.leftovers) out << "  " << leftover << ": companion without a job\n";
  // Shown only when such jobs exist; each line uses the hold time and original job only when
  // readable, and ": unreadable" otherwise.
  if (!report.held.kept.empty()) {
    out << "\nJobs kept part-way (rdx64resend --all finishes them): " << report.held.kept.size() << "\n";
    for (const HeldJobInfo& job : report.held.kept) {
      out << "  " << job.name << (job.readable ? " for " + job.originalJob + " since " + job.heldTime : ": unreadable")
          << (job.underWay ? " (its run is most likely under way)" : "") << "\n";
      for (const HeldDestination& send : job.failed) out << "      " << DescribeDestination(send) << "\n";
    }
  }

  // Only the count and the noted firstUnknown texts are printed, not every unrecognised line.
  if (d.unknownLines > 0) {
    out << "\nLog lines not recognised: " << d.unknownLines << "\n";
    for (const NotedLine& line : d.firstUnknown) out << "  " << line.text << "\n";
  }
}

void WriteStatusJson(const StatusReport& report, std::ostream& out) {
  const DeliverySummary& d = report.deliveries;
  // Times use the same FormatStamp text as the text report, written as JSON strings.
  out << "{\"from\":" << Json(FormatStamp(report.window.from)) << ",\"to\":" << Json(FormatStamp(report.window.to))
      << ",\"now\":" << Json(FormatStamp(report.now)) << ",\"unreadable\":";
  JsonArray(out, report.unreadable, [&](const std::string& text) { out << Json(text); });
  out << ",\"log_files\":";
  JsonArray(out, report.logFiles, [&](const std::string& text) { out << Json(text); });
  out << ",\"sends\":" << d.sends << ",\"failed_sends\":" << d.failedSends << ",\"resends\":" << d.resends
      << ",\"failed_resends\":" << d.failedResends << ",\"destinations\":";
  JsonArray(out, d.destinations, [&](const auto& entry) {
    const DestinationCounts& c = entry.second;
    out << "{\"host_port\":" << Json(entry.first.first) << ",\"printer\":" << Json(entry.first.second)
        << ",\"delivered\":" << c.delivered << ",\"failed\":" << c.failed << ",\"resent_delivered\":"
        << c.resentDelivered << ",\"resent_failed\":" << c.resentFailed << ",\"failures\":";
    JsonArray(out, c.failures, [&](const auto& failure) {
      out << "{\"result\":" << failure.first << ",\"count\":" << failure.second
          << ",\"meaning\":" << Json(ResultMeaning(failure.first)) << "}";
    });
    out << "}";
  });
  out << ",\"kept_runs\":" << d.keptRuns << ",\"kept_by_reason\":{";
  // Every reason is written under its KeptReasonKey with zero counts included, so scripts always
  // find every key.
  for (int i = 0; i < kKeptReasonCount; ++i) {
    out << (i > 0 ? "," : "") << Json(KeptReasonKey(static_cast<KeptReason>(i))) << ":" << d.keptByReason[i];
  }
  out << "},\"last_kept\":";
  JsonArray(out, d.lastKept, [&](const NotedLine& line) {
    out << "{\"time\":" << Json(FormatStamp(line.time)) << ",\"line\":" << Json(line.text) << "}";
  });
  out << ",\"printers_not_in_table\":";
  JsonArray(out, d.printersNotFound, [&](const auto& entry) {
    out << "{\"printer\":" << Json(entry.first) << ",\"count\":" << entry.second << "}";
  });
  out << ",\"held_by_router\":" << d.heldByRouter << ",\"held_removed\":" << d.heldRemoved
      << ",\"resend_problems\":" << d.resendProblems << ",\"hours\":";
  // Written only in JSON: one object for each element of d.hours, holding its sends and failures.
  JsonArray(out, d.hours, [&](const HourCounts& hour) {
    out << "{\"sends\":" << hour.sends << ",\"failed\":" << hour.failed << "}";
  });
  out << ",\"unknown_lines\":" << d.unknownLines << ",\"first_unknown\":";
  JsonArray(out, d.firstUnknown, [&](const NotedLine& line) { out << Json(line.text); });
  out << ",\"monitor_folder\":{\"folder\":" << Json(report.monitor.folder) << ",\"kept\":" << report.monitor.keptCount
      << ",\"being_routed\":" << report.monitor.inProgress << ",\"jobs\":";
  JsonArray(out, report.monitor.kept, [&](const WaitingJob& job) {
    out << "{\"path\":" << Json(job.path) << ",\"age_s\":" << job.ageSeconds << "}";
  });
  // oldest_held_s is 0 when no held job carries a stamp, as in the check.
  const HeldJobInfo* oldest = OldestHeld(report);
  out << "},\"held\":{\"folder\":" << Json(report.held.folder) << ",\"count\":" << report.held.jobs.size()
      << ",\"oldest_held_s\":" << (oldest != nullptr ? report.now - oldest->heldAt : 0) << ",\"jobs\":";
  // One writer serves both held jobs and jobs kept part-way, so both arrays carry the same fields.
  const auto jobJson = [&](const HeldJobInfo& job) {
    out << "{\"name\":" << Json(job.name) << ",\"readable\":" << (job.readable ? "true" : "false")
        << ",\"held\":" << Json(job.heldTime) << ",\"job\":" << Json(job.originalJob)
        << ",\"in_doubt\":" << job.inDoubt << ",\"under_way\":" << (job.underWay ? "true" : "false")
        << ",\"failed\":";
    JsonArray(out, job.failed, [&](const HeldDestination& send) {
      // The meaning is filled only for entries whose kind is "send"; other kinds get an empty
      // string.
      out << "{\"host_port\":" << Json(send.hostPort) << ",\"printer\":" << Json(send.printer)
          << ",\"kind\":" << Json(send.kind) << ",\"state\":" << Json(send.state) << ",\"result\":" << send.result
          << ",\"meaning\":" << Json(send.kind == "send" ? ResultMeaning(send.result) : "") << ",\"attempt\":"
          << Json(send.attemptTime) << "}";
    });
    out << "}";
  };
  JsonArray(out, report.held.jobs, jobJson);
  out << ",\"leftovers\":";
  JsonArray(out, report.held.leftovers, [&](const std::string& name) { out << Json(name); });
  out << ",\"kept_part_way\":";
  JsonArray(out, report.held.kept, jobJson);
  // Closes the held object and the outer object; the newline ends the single line.
  out << "}}\n";
}
