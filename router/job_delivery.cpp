// Delivering one job to every step of its routing records. What each step
// did is on disk in the held folder before the next one starts, so a job
// that ends up kept (an abort, a failure with DeliverPastFailures or
// KeepFailedSends on, a termination request, a crash) can be finished by the
// resend command without a delivery ever being made twice.
#include <string>

#include "router/form_run.h"
#include "router/held_store.h"
#include "router/job_claim.h"
#include "router/job_progress.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/termination.h"
#include "support/platform/win_error.h"
#include "support/router_settings.h"

namespace {

enum class RunEnd { Done, Aborted, Stopped, Unrecorded };

// Whether a failed step keeps the job for a resend once the run has gone on
// past it: a failed send only when the operator keeps those.
bool KeepsTheJob(const HeldStep& step, bool keepFailedSends) {
  return step.state == StepState::Failed && (step.kind != StepKind::Send || keepFailedSends);
}

}  // namespace

void TFormRun::DeliverJob(const AnsiString& jobFile, const AnsiString& printerName, std::vector<HeldStep> steps) {
  const std::size_t count = steps.size();
  // The held folder is made when missing, but never the data folder above
  // it: without that folder nothing of the router's is kept (its log lines
  // are dropped too), and the run goes on as it always did, unrecorded.
  platform::PinnedFolder held;
  const bool haveHeld = EnsureDataDir() && platform::DirectoryExists(platform::JoinPath(FDataDir, "Stampline")) &&
                        held.OpenCreating(HeldFolder(FDataDir));

  ClaimedJob claim;
  const JobClaim claimed = claim.Claim(jobFile);
  if (claimed == JobClaim::Busy) {
    WriteLog(jobFile + " is being delivered by another run; it is left to that run");
    return;
  }
  // A job that cannot be opened has nothing to keep: its deliveries fail on
  // their own, as they always did, and are only logged.
  bool recording = claimed == JobClaim::Claimed && haveHeld;
  JobProgress progress(held, HeldCompanion{jobFile, HeldTimeText(), printerName, std::move(steps), {}});

  // A cancelled print job or a stopping system lets the step under way end,
  // so that no destination is left with a part of the job.
  platform::DeferTermination();
  const bool goOn = ReadRouterSwitch(kDeliverPastFailuresValue);
  RunEnd end = RunEnd::Done;
  for (std::size_t i = 0; i < count && end == RunEnd::Done; ++i) {
    if (platform::TerminationRequested()) {
      end = RunEnd::Stopped;
      break;
    }
    if (recording && !progress.Begin(i)) {
      const std::string error = std::to_string(platform::GetLastError());
      if (progress.written()) {
        // What was delivered is on record up to the last step, which stays
        // in doubt; going on would deliver what no record shows.
        WriteLog("Could not record the progress of " + jobFile + ", error " + error + "; it is left in place");
        end = RunEnd::Unrecorded;
        break;
      }
      // Nothing is delivered yet: the run goes on as it always did, only
      // without a record to finish it from.
      WriteLog("Could not record the progress of " + jobFile + ", error " + error);
      recording = false;
    }
    const HeldStep& step = progress.steps()[i];
    const StepResult result = RunStep(jobFile, printerName, step);
    progress.End(i, result.delivered, result.result);
    if (!result.delivered && step.kind != StepKind::Send && !goOn) end = RunEnd::Aborted;
  }

  // Kept where it is: the record tells the resend command what is missing.
  // A job that has gone (moved into an import folder) has nothing left to finish.
  const auto keepInPlace = [&] {
    if (!recording) return;
    if (!platform::PathEntryExists(jobFile)) {
      progress.Remove();
    } else if (!progress.Save()) {
      WriteLog("Could not record the progress of " + jobFile + ", error " + std::to_string(platform::GetLastError()));
    }
  };

  switch (end) {
    case RunEnd::Unrecorded:
      return;
    case RunEnd::Aborted:
      keepInPlace();
      return;
    case RunEnd::Stopped:
      WriteLog("Stopped by a termination request after " +
               std::to_string(progress.CountIn(StepState::Delivered) + progress.CountIn(StepState::Failed)) + " of " +
               std::to_string(count) + " destinations; " + jobFile +
               (recording ? " is kept for rdx64resend --all" : " is left in place, unrecorded"));
      keepInPlace();
      return;
    case RunEnd::Done:
      break;
  }

  const bool keepFailedSends = ReadKeepFailedSends();
  bool keep = false;
  for (const HeldStep& step : progress.steps()) keep = keep || KeepsTheJob(step, keepFailedSends);
  if (!keep) {
    // Every file published above is on disk with its folder entry by now
    // (each publish flushes both), so deleting the job cannot lose it to a
    // power cut. Quillet forwarding may have moved the job away already.
    platform::DeleteFile(jobFile);
    progress.Remove();
    return;
  }
  HeldCompanion companion = progress.companion();
  companion.heldTime = HeldTimeText();
  AnsiString heldJob;
  const bool kept = haveHeld ? HoldJob(held, HeldFolder(FDataDir), progress.BaseName(), jobFile, companion, heldJob)
                             : EnsureDataDir() && HoldJob(FDataDir, jobFile, companion, heldJob);
  if (kept) {
    WriteLog("Kept " + jobFile + " as " + heldJob + " for a resend");
    progress.Remove();
    return;
  }
  // Not deleted either: a job that was to be kept is never lost.
  const uint32_t error = FDataDir.empty() ? platform::kErrorPathNotFound : platform::GetLastError();
  WriteLog("Could not keep " + jobFile + " for a resend, error " + std::to_string(error));
  keepInPlace();
}
