/*
 * Splits a router log line into a stamp and a message, then sorts the message into a LogLineKind
 * by its fixed opening and closing words, taking the job, address, printer or result where the
 * kind carries them. Only a line that opens with a valid 19-character stamp and a space is
 * classified. Any other line stays Unknown, with its whole text as the message.
 */
#include "status/log_line.h"

#include <charconv>

#include "status/local_time.h"

namespace {

constexpr std::size_t kStampLength = 19;
constexpr std::string_view kNotFoundStart = "Did not locate printer ";
constexpr std::string_view kNotFoundEnd = " in param. file";
constexpr std::string_view kHeldEnd = " for a resend";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// from_chars takes a leading minus but no '+' or spaces, must consume the whole text, and reports
// an error on overflow: "-5" gives -5 and "5 " fails.
bool WholeInt32(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "<job> to <host:port> for <printer>, ret=<n>": the address has neither
// " to " nor " for " in it, so the first of each after the job splits the
// fields even where a printer name holds them.
bool ParseSendFields(std::string_view rest, LogLine& line) {
  // rfind splits at the last ", ret=", so a printer name holding that text is kept whole.
  const std::size_t ret = rest.rfind(", ret=");
  if (ret == std::string_view::npos || !WholeInt32(rest.substr(ret + 6), line.result)) return false;
  rest = rest.substr(0, ret);
  const std::size_t to = rest.find(" to ");
  if (to == std::string_view::npos) return false;
  // The search starts after " to ". "a.prn to h:9100 for P for Q, ret=0" gives job "a.prn",
  // address "h:9100" and printer "P for Q".
  const std::size_t forAt = rest.find(" for ", to + 4);
  if (forAt == std::string_view::npos) return false;
  line.job = rest.substr(0, to);
  line.hostPort = rest.substr(to + 4, forAt - (to + 4));
  line.printer = rest.substr(forAt + 5);
  return true;
}

struct KeptPrefix {
  std::string_view prefix;
  KeptReason reason;
};

// The lines after which a run stops and leaves its job in place.
constexpr KeptPrefix kKeptPrefixes[] = {
    {"Copy file error ", KeptReason::Copy},
    {"Could not create folder ", KeptReason::Copy},
    {"ForceDirectories() error: ", KeptReason::Copy},
    {"Move file ", KeptReason::HandOff},
    {"Create file ", KeptReason::HandOff},
    {"ProxyDataThread::", KeptReason::HandOff},
    {"Open file ", KeptReason::HandOff},
    {"Lock file ", KeptReason::HandOff},
    {"Set file pointer for ", KeptReason::HandOff},
    {"Write file ", KeptReason::HandOff},
    {"File does not exist: ", KeptReason::Forwarding},
    {"psOutPath not set!", KeptReason::Forwarding},
    {"Node not found: ", KeptReason::Forwarding},
    {"TFormRun::ForwardToQuillet", KeptReason::Forwarding},
    {"Error reading parameter file: ", KeptReason::UnreadableTable},
    {"Could not load qtlapi DLL", KeptReason::ClientLibrary},
    {"GetProcAddress() error", KeptReason::ClientLibrary},
    {"Could not keep ", KeptReason::HoldFailed},
};

void Classify(std::string_view message, LogLine& line) {
  // A Sent or Resent line whose fields do not parse falls through to the later tests and may end
  // as a kept line or as Unknown.
  if (StartsWith(message, "Sent ") && ParseSendFields(message.substr(5), line)) {
    line.kind = LogLineKind::Send;
  } else if (StartsWith(message, "Resent ") && ParseSendFields(message.substr(7), line)) {
    line.kind = LogLineKind::Resend;
  } else if (StartsWith(message, "Kept ") && EndsWith(message, kHeldEnd) && message.size() >= 5 + kHeldEnd.size()) {
    const std::string_view rest = message.substr(5, message.size() - 5 - kHeldEnd.size());
    const std::size_t as = rest.rfind(" as ");
    // Without " as ", the kind stays Unknown; as an else-if branch, none of the later tests run.
    if (as == std::string_view::npos) return;
    line.kind = LogLineKind::Held;
    line.job = rest.substr(as + 4);
  } else if (StartsWith(message, "Removed held job ")) {
    line.kind = LogLineKind::HeldRemoved;
  } else if (StartsWith(message, "Could not resend ")) {
    line.kind = LogLineKind::ResendProblem;
  } else if (StartsWith(message, kNotFoundStart) && EndsWith(message, kNotFoundEnd) &&
             message.size() >= kNotFoundStart.size() + kNotFoundEnd.size()) {
    line.kind = LogLineKind::PrinterNotFound;
    line.printer = message.substr(kNotFoundStart.size(), message.size() - kNotFoundStart.size() - kNotFoundEnd.size());
  } else if (StartsWith(message, "Job file ") && EndsWith(message, " is not a regular file; it is left in place")) {
    line.kind = LogLineKind::Kept;
    line.keptReason = KeptReason::NotRegularFile;
  } else {
    // The first matching prefix sets the reason. A message matching none stays Unknown.
    for (const KeptPrefix& kept : kKeptPrefixes) {
      if (!StartsWith(message, kept.prefix)) continue;
      line.kind = LogLineKind::Kept;
      line.keptReason = kept.reason;
      return;
    }
  }
}

}  // namespace

// The final "" is reached only for a value outside the listed enumerators.
const char* KeptReasonText(KeptReason reason) {
  switch (reason) {
    case KeptReason::Copy: return "local copy failed";
    case KeptReason::HandOff: return "proxy hand-off failed";
    case KeptReason::Forwarding: return "Quillet forwarding failed";
    case KeptReason::NotRegularFile: return "job is not a regular file";
    case KeptReason::UnreadableTable: return "routing table unreadable";
    case KeptReason::ClientLibrary: return "client library not bound";
    case KeptReason::HoldFailed: return "could not be held for a resend";
  }
  return "";
}

const char* KeptReasonKey(KeptReason reason) {
  switch (reason) {
    case KeptReason::Copy: return "copy";
    case KeptReason::HandOff: return "hand_off";
    case KeptReason::Forwarding: return "forwarding";
    case KeptReason::NotRegularFile: return "not_regular_file";
    case KeptReason::UnreadableTable: return "unreadable_table";
    case KeptReason::ClientLibrary: return "client_library";
    case KeptReason::HoldFailed: return "hold_failed";
  }
  return "";
}

LogLine ParseLogLine(std::string_view text) {
  LogLine line;
  line.message = text;
  // More than 19 characters with a space at index 19 are required, so a bare stamp with no message
  // stays Unknown.
  if (text.size() > kStampLength && text[kStampLength] == ' ' &&
      ParseStamp(text.substr(0, kStampLength), line.time)) {
    line.hasTime = true;
    line.message = text.substr(kStampLength + 1);
    Classify(line.message, line);
  }
  return line;
}
