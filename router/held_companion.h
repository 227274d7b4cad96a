#pragma once
// The text file kept beside a held job, and the progress record of a run in
// progress or of a job kept where it was: where the job came from, when it
// was kept, and what each routing record of the job has done. Lines end with
// CR LF:
//   Job=<the job file's path when it was kept>
//   Held=<YYYY-MM-DD HH:MM:SS>
//   Printer=<the printer the job was printed to>
//   Step=<state> TAB <kind> TAB <destServer> TAB <portLocation> TAB <time-out field> TAB <result> TAB <time>
//   Send=<host:port> TAB <printer> TAB <time-out> TAB <last result> TAB <time of the last attempt>
// One "Step=" line per record of the job, in table order. The "Send=" lines
// repeat the spooler sends still to be made, as companions always had them;
// a companion without "Step=" lines (from an earlier version) has only those.
// Fields holding "%", TAB, CR or LF carry them as %25, %09, %0D and %0A.
#include <cstdint>
#include <vector>

#include "support/ansi_split.h"
#include "support/routing_record.h"

struct HeldSend {
  AnsiString hostPort;
  AnsiString printerName;
  int32_t timeoutSec = 0;
  int32_t result = 0;
  AnsiString attemptTime;
};

// What one record of a job has done. "In doubt" is written before a
// delivery starts and replaced once it has ended: found on disk, it means
// the process died while delivering, and the delivery may have happened.
enum class StepState { NotRun, InDoubt, Delivered, Failed };
enum class StepKind { Send, LocalCopy, ProxyHandOff, QuilletForwarding };

struct HeldStep {
  StepState state = StepState::NotRun;
  StepKind kind = StepKind::Send;
  AnsiString destServer;
  AnsiString portLocation;
  AnsiString timeoutSec;  // the table's field as it stood
  int32_t result = 0;     // a send's result, or the system error of another kind
  AnsiString time;        // of the last attempt; empty when never run

  // The routing record to run again for `printerName`.
  RoutingRecord Record(const AnsiString& printerName) const {
    return RoutingRecord{printerName, destServer, portLocation, timeoutSec};
  }
  AnsiString HostPort() const;
  // Where the step delivers, as people read it: a copy's folder, a
  // forwarding's "quillet:<n>", a send's or hand-off's host and port.
  AnsiString Destination() const;
};

struct HeldCompanion {
  AnsiString originalJob;
  AnsiString heldTime;
  AnsiString printerName;
  std::vector<HeldStep> steps;
  // The spooler sends not yet delivered; derived from `steps` when read, and
  // the only content of a companion from an earlier version.
  std::vector<HeldSend> sends;
};

// The sends of `steps` that are still to be delivered, as "Send=" lines list them.
std::vector<HeldSend> PendingSends(const std::vector<HeldStep>& steps, const AnsiString& printerName);

// "delivered", "failed", "not run", "in doubt"; and the kinds' words.
const char* StepStateText(StepState state);
const char* StepKindText(StepKind kind);

AnsiString FormatHeldCompanion(const HeldCompanion& companion);
// False when the text is not a companion (no "Job=" line, or a "Send=" or
// "Step=" line without its fields and whole numbers). Unknown lines are
// skipped. A companion without "Step=" lines gets one failed send step per
// "Send=" line.
bool ParseHeldCompanion(const AnsiString& text, HeldCompanion& companion);

// The local time as "YYYY-MM-DD HH:MM:SS", as attempts and holds are stamped.
AnsiString HeldTimeText();
