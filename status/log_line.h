#pragma once
// One line of the router's daily log, taken apart: which outcome it records
// and its fields. The log itself is never changed; this only reads the lines
// that the router and the resend command write.
#include <cstdint>
#include <string_view>

enum class LogLineKind {
  Send,             // "Sent <job> to <host:port> for <printer>, ret=<n>"
  Resend,           // "Resent <held job> to <host:port> for <printer>, ret=<n>"
  Held,             // "Kept <job> as <held job> for a resend"
  HeldRemoved,      // "Removed held job <held job>, every send succeeded"
  ResendProblem,    // "Could not resend <held job>: ..."
  Kept,             // the run ended and left its job in the monitor folder
  PrinterNotFound,  // "Did not locate printer <printer> in param. file"
  Unknown,          // a line none of the above describes (or without a stamp)
};

// Why a run left its job where the monitor wrote it.
enum class KeptReason { Copy, HandOff, Forwarding, NotRegularFile, UnreadableTable, ClientLibrary, HoldFailed };
inline constexpr int kKeptReasonCount = 7;
const char* KeptReasonText(KeptReason reason);
// A short name for scripts ("copy", "hand_off", ...).
const char* KeptReasonKey(KeptReason reason);

struct LogLine {
  bool hasTime = false;
  int64_t time = 0;  // local civil seconds (local_time.h)
  LogLineKind kind = LogLineKind::Unknown;
  KeptReason keptReason = KeptReason::Copy;
  // Views into the parsed text; empty where the kind has no such field.
  std::string_view job, hostPort, printer;
  int32_t result = 0;
  std::string_view message;  // the text after the stamp (the whole line without one)
};

// Takes apart one line (without its line end). Never fails: a line it does
// not know is kind Unknown.
LogLine ParseLogLine(std::string_view line);
