/*
 * Turns a parsed log line into one operator sentence and a flag saying whether it needs attention.
 * Only the kind, the result code and the kept reason are read here.
 */
#include "status/log_line_meaning.h"

#include "router/client_binding.h"
#include "status/result_meaning.h"

LineMeaning DescribeLogLine(const LogLine& line) {
  switch (line.kind) {
    case LogLineKind::Send:
    case LogLineKind::Resend:
      // The flag is set only when SendReachedBackEnd says this result did not reach the back end.
      return {ResultMeaning(line.result), !SendReachedBackEnd(line.result)};
    case LogLineKind::Held:
      return {"the job is held for a resend", true};
    case LogLineKind::HeldRemoved:
      return {"a held job was delivered and removed", false};
    case LogLineKind::ResendProblem:
      return {"a held job could not be resent", true};
    case LogLineKind::Kept:
      return {std::string("the job stays in the monitor folder: ") + KeptReasonText(line.keptReason), true};
    case LogLineKind::PrinterNotFound:
      return {"the printer is not in the routing table; the job was deleted", true};
    case LogLineKind::Unknown:
      // Unknown, and any value outside the enum, falls through to the text after the switch.
      break;
  }
  return {"not a line this tool knows", false};
}
