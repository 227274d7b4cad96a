/*
 * Turns a HeldCompanion into its CR LF text and back. Formatting escapes each free-text field,
 * joins a line's fields with TAB, and, when there are steps, writes Send= lines derived from them
 * through PendingSends. Parsing splits at LF, drops a trailing CR, chooses each line's meaning by
 * its key prefix, and rejects the whole text at the first malformed Step= or Send= line. After
 * parsing, sends are recomputed from the steps, or steps are built from the sends when the text
 * had no Step= lines.
 */
#include "router/held_companion.h"

#include <cstdio>
#include <string>

#include "router/integer_text.h"
#include "support/platform/clock.h"

namespace {

// Matched only at the start of a line; sizeof minus one is each key's length, which is cut off
// before the value is unescaped.
constexpr char kJobKey[] = "Job=";
constexpr char kHeldKey[] = "Held=";
constexpr char kPrinterKey[] = "Printer=";
constexpr char kStepKey[] = "Step=";
constexpr char kSendKey[] = "Send=";

// Every enumerator must be listed here and have a word in StepStateText or StepKindText, or a
// Step= line holding it fails to parse back.
constexpr StepState kStates[] = {StepState::NotRun, StepState::InDoubt, StepState::Delivered, StepState::Failed};
constexpr StepKind kKinds[] = {StepKind::Send, StepKind::LocalCopy, StepKind::ProxyHandOff,
                               StepKind::QuilletForwarding};

// '%' is escaped too, so decoding cannot be ambiguous: "50%<TAB>" becomes "50%25%09". TAB, CR and
// LF would otherwise split a field or a line.
AnsiString Escape(const AnsiString& text) {
  AnsiString out;
  for (const char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' without two hex digits after it is copied as is. Each escape is decoded once, so "%2541"
// gives "%41", not "A".
AnsiString Unescape(const AnsiString& text) {
  AnsiString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// rfind starting at position 0 can only match there, so this is a prefix test.
bool StartsWith(const AnsiString& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Starts with one empty field, so n separators always give n+1 fields: "a<TAB><TAB>b" gives {"a",
// "", "b"}, and empty text gives one empty field.
std::vector<AnsiString> SplitAt(const AnsiString& text, char separator) {
  std::vector<AnsiString> fields(1);
  for (const char c : text) {
    if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Whatever StrToIntDef returns, the text passes only if it is exactly that value's decimal form,
// so "042", "+4", "-0" and " 4" are refused while "0" and "-7" pass.
bool WholeNumber(const AnsiString& text, int32_t& value) {
  if (text.empty()) return false;
  value = StrToIntDef(text, 0);
  return std::to_string(value) == text;
}

// A linear search over the listed values for the one whose word equals the text, inverting
// StepStateText or StepKindText.
template <class T, std::size_t N>
bool FromText(const AnsiString& text, const T (&values)[N], const char* (*word)(T), T& value) {
  for (const T candidate : values) {
    if (text == word(candidate)) {
      value = candidate;
      return true;
    }
  }
  return false;
}

// Exactly seven fields, in the order FormatHeldCompanion writes them. On failure `step` may
// already be partly set; the caller discards it. The time-out stays text, as it stood in the
// table.
bool ParseStep(const AnsiString& fieldsText, HeldStep& step) {
  const std::vector<AnsiString> fields = SplitAt(fieldsText, '\t');
  if (fields.size() != 7 || !FromText(fields[0], kStates, StepStateText, step.state) ||
      !FromText(fields[1], kKinds, StepKindText, step.kind) || !WholeNumber(fields[5], step.result)) {
    return false;
  }
  step.destServer = Unescape(fields[2]);
  step.portLocation = Unescape(fields[3]);
  step.timeoutSec = Unescape(fields[4]);
  step.time = Unescape(fields[6]);
  return true;
}

// A send of a companion from before steps were recorded: its host and port
// were joined at a colon, and joining the parts again gives the same text.
HeldStep StepOfSend(const HeldSend& send) {
  // Split at the last colon: "printhost:9100" gives "printhost" and "9100". Without a colon the
  // whole text is the server and the port is empty. The kind stays the default, Send.
  HeldStep step;
  step.state = StepState::Failed;
  const auto colon = send.hostPort.rfind(':');
  step.destServer = colon == AnsiString::npos ? send.hostPort : send.hostPort.substr(0, colon);
  step.portLocation = colon == AnsiString::npos ? AnsiString() : send.hostPort.substr(colon + 1);
  step.timeoutSec = std::to_string(send.timeoutSec);
  step.result = send.result;
  step.time = send.attemptTime;
  return step;
}

}  // namespace

// For a hand-off, the host is the part of destServer after its first colon: "proxy:gw01" with port
// "515" gives "gw01:515"; with no colon the result is ":515".
AnsiString HeldStep::HostPort() const {
  if (kind == StepKind::ProxyHandOff) {
    const auto colon = destServer.find(':');
    return (colon == AnsiString::npos ? AnsiString() : destServer.substr(colon + 1)) + ":" + portLocation;
  }
  return destServer + ":" + portLocation;
}

AnsiString HeldStep::Destination() const {
  switch (kind) {
    case StepKind::LocalCopy: return portLocation;
    case StepKind::QuilletForwarding: return destServer;
    case StepKind::ProxyHandOff:
    case StepKind::Send: return HostPort();
  }
  // Reached only by a value outside the enumerators.
  return {};
}

const char* StepStateText(StepState state) {
  switch (state) {
    case StepState::NotRun: return "not run";
    case StepState::InDoubt: return "in doubt";
    case StepState::Delivered: return "delivered";
    case StepState::Failed: return "failed";
  }
  // An empty word is written for a value outside the enumerators, and such a line does not parse
  // back.
  return "";
}

const char* StepKindText(StepKind kind) {
  switch (kind) {
    case StepKind::Send: return "send";
    case StepKind::LocalCopy: return "copy";
    case StepKind::ProxyHandOff: return "proxy";
    case StepKind::QuilletForwarding: return "quillet";
  }
  return "";
}

// Only Send steps that are not Delivered count; NotRun, InDoubt and Failed ones all remain to be
// sent. The time-out text is converted with 0 as its default.
std::vector<HeldSend> PendingSends(const std::vector<HeldStep>& steps, const AnsiString& printerName) {
  std::vector<HeldSend> sends;
  for (const HeldStep& step : steps) {
    if (step.kind != StepKind::Send || step.state == StepState::Delivered) continue;
    sends.push_back({step.HostPort(), printerName, StrToIntDef(step.timeoutSec, 0), step.result, step.time});
  }
  return sends;
}

AnsiString FormatHeldCompanion(const HeldCompanion& companion) {
  AnsiString text = kJobKey + Escape(companion.originalJob) + "\r\n" + kHeldKey + Escape(companion.heldTime) + "\r\n";
  // The Printer= line is left out only when both the printer name and the step list are empty.
  if (!companion.printerName.empty() || !companion.steps.empty()) {
    text += kPrinterKey + Escape(companion.printerName) + "\r\n";
  }
  for (const HeldStep& step : companion.steps) {
    text += kStepKey + AnsiString(StepStateText(step.state)) + "\t" + StepKindText(step.kind) + "\t" +
            Escape(step.destServer) + "\t" + Escape(step.portLocation) + "\t" + Escape(step.timeoutSec) + "\t" +
            std::to_string(step.result) + "\t" + Escape(step.time) + "\r\n";
  }
  // With steps, the stored `sends` are ignored and rebuilt, so the Send= lines cannot disagree
  // with the Step= lines. Without steps, the stored sends are written back as read.
  const std::vector<HeldSend> sends =
      companion.steps.empty() ? companion.sends : PendingSends(companion.steps, companion.printerName);
  for (const HeldSend& send : sends) {
    text += kSendKey + Escape(send.hostPort) + "\t" + Escape(send.printerName) + "\t" +
            std::to_string(send.timeoutSec) + "\t" + std::to_string(send.result) + "\t" + Escape(send.attemptTime) +
            "\r\n";
  }
  return text;
}

// Parses into a local value, so `companion` is unchanged whenever false is returned. Lines with
// unknown keys are skipped, and a repeated Job=, Held= or Printer= line replaces the earlier
// value.
bool ParseHeldCompanion(const AnsiString& text, HeldCompanion& companion) {
  HeldCompanion parsed;
  bool sawJob = false;
  for (AnsiString line : SplitAt(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, kJobKey)) {
      parsed.originalJob = Unescape(line.substr(sizeof kJobKey - 1));
      sawJob = true;
    } else if (StartsWith(line, kHeldKey)) {
      parsed.heldTime = Unescape(line.substr(sizeof kHeldKey - 1));
    } else if (StartsWith(line, kPrinterKey)) {
      parsed.printerName = Unescape(line.substr(sizeof kPrinterKey - 1));
    } else if (StartsWith(line, kStepKey)) {
      HeldStep step;
      if (!ParseStep(line.substr(sizeof kStepKey - 1), step)) return false;
      parsed.steps.push_back(step);
    } else if (StartsWith(line, kSendKey)) {
      const std::vector<AnsiString> fields = SplitAt(line.substr(sizeof kSendKey - 1), '\t');
      HeldSend send;
      if (fields.size() != 5 || !WholeNumber(fields[2], send.timeoutSec) || !WholeNumber(fields[3], send.result)) {
        return false;
      }
      send.hostPort = Unescape(fields[0]);
      send.printerName = Unescape(fields[1]);
      send.attemptTime = Unescape(fields[4]);
      parsed.sends.push_back(send);
    }
  }
  if (!sawJob) return false;
  // Only Send= lines: each becomes a failed step, and the first send's printer stands in for a
  // missing Printer= line. Otherwise the Send= lines read are replaced by those derived from the
  // steps.
  if (parsed.steps.empty()) {
    for (const HeldSend& send : parsed.sends) parsed.steps.push_back(StepOfSend(send));
    if (parsed.printerName.empty() && !parsed.sends.empty()) parsed.printerName = parsed.sends.front().printerName;
  } else {
    parsed.sends = PendingSends(parsed.steps, parsed.printerName);
  }
  companion = std::move(parsed);
  return true;
}

// Zero-padded fields make string order match time order.
AnsiString HeldTimeText() {
  const platform::SystemTime now = platform::GetLocalTime();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return text;
}
