/*
 * Builds a job's steps in two passes over the table with ForEachTableLine: the first keeps lines
 * that apply to the printer and takes each step's kind from its destination server, and the second
 * runs only when the first found none.
 */
#include "router/job_steps.h"

#include "router/routing_table.h"
#include "support/routing_record.h"

namespace {

StepKind KindOf(DestinationKind kind) {
  switch (kind) {
    case DestinationKind::LocalCopy: return StepKind::LocalCopy;
    case DestinationKind::ProxyHandOff: return StepKind::ProxyHandOff;
    case DestinationKind::QuilletForwarding: return StepKind::QuilletForwarding;
    case DestinationKind::SpoolerSend: return StepKind::Send;
  }
  // A value outside the four listed kinds becomes a send.
  return StepKind::Send;
}

// Copies only the server, port location and time-out; every other field of the step keeps its
// default.
HeldStep StepOf(const RoutingRecord& record, StepKind kind) {
  HeldStep step;
  step.kind = kind;
  step.destServer = record.destServer;
  step.portLocation = record.portLocation;
  step.timeoutSec = record.timeoutSec;
  return step;
}

}  // namespace

std::vector<HeldStep> SelectSteps(std::string_view table, const AnsiString& printerName) {
  std::vector<HeldStep> steps;
  ForEachTableLine(table, [&](std::string_view line) {
    if (LineAppliesTo(line, printerName)) {
      const RoutingRecord record = RoutingRecord::FromLine(AnsiString(line));
      steps.push_back(StepOf(record, KindOf(ClassifyDestination(record.destServer))));
    }
    return true;
  });
  // Fallback lines are never mixed with the printer's own lines.
  if (!steps.empty()) return steps;
  // The fallback records only ever send, whatever their destination says.
  ForEachTableLine(table, [&](std::string_view line) {
    if (LineAppliesTo(line, AnyPrinterName)) steps.push_back(StepOf(RoutingRecord::FromLine(AnsiString(line)), StepKind::Send));
    return true;
  });
  return steps;
}
