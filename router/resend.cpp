#include "router/resend.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <ostream>
#include <string>

#include "router/client_binding.h"
#include "router/form_run.h"
#include "router/held_store.h"
#include "router/integer_text.h"
#include "router/job_claim.h"
#include "router/job_log.h"
#include "router/job_progress.h"
#include "router/job_steps.h"
#include "router/routing_table.h"
#include "support/platform/file_handle.h"
#include "support/platform/file_io.h"
#include "support/platform/file_owner.h"
#include "support/platform/file_publish.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/pinned_folder.h"
#include "support/platform/shared_library.h"
#include "support/platform/termination.h"
#include "support/platform/win_error.h"
#include "support/platform/win_error_text.h"
#include "support/router_settings.h"
#include "support/system_helpers.h"

namespace {

void CrashPointForTests(const char* point) {
  const char* wanted = std::getenv("CORVANTA_TEST_RESEND_CRASH");
  if (wanted != nullptr && std::string(wanted) == point) std::_Exit(137);
}

AnsiString BaseName(const AnsiString& path) {
  const auto slash = path.rfind('/');
  return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const AnsiString& text, const char* suffix) {
  const AnsiString tail = suffix;
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A job of the held folder: a held job "<base>.prn" with its companion
// "<base>.txt", or the progress record "<base>.run" of a job kept where it was.
struct KeptJob {
  AnsiString base;
  bool held = true;
  AnsiString RecordName() const { return base + (held ? ".txt" : kProgressExtension); }
  AnsiString JobName() const { return base + ".prn"; }
  // The name the operator knows it by, in messages and the log.
  AnsiString ShownName() const { return held ? JobName() : RecordName(); }
};

enum class Outcome { Delivered, StillHeld, Gone };

class ResendRun {
 public:
  ResendRun(AnsiString dataDir, const platform::PinnedFolder& held, AnsiString folder, std::ostream& out,
            std::ostream& err)
      : dataDir_(std::move(dataDir)), held_(held), folder_(std::move(folder)), out_(out), err_(err) {}

  // Binds the client library on first use; false (reported) when it cannot.
  bool Bind() {
    if (entry_ != nullptr) return true;
    AnsiString failure;
    if (BindMaicomm3(library_, entry_, failure)) {
      form_ = std::make_unique<TFormRun>(entry_);
      return true;
    }
    Log(failure);
    err_ << "rdx64resend: " << failure << "\n";
    return false;
  }

  // Every step in the held folder goes through the pinned folder; the shown
  // name (in the folder as the operator knows it) is only for messages.
  // `settle` gives in-doubt steps a state first (NotRun: deliver again).
  Outcome Finish(const KeptJob& kept, const StepState* settle) {
    const AnsiString job = platform::JoinPath(folder_, kept.ShownName());
    const AnsiString recordPath = held_.Entry(kept.RecordName());
    HeldCompanion companion;
    AnsiString jobPath = held_.Entry(kept.JobName());
    if (!kept.held) {
      if (!ReadHeldCompanion(recordPath, companion)) {
        if (platform::GetLastError() == platform::kErrorFileNotFound) return Outcome::Gone;
        return Problem(job, "cannot be read", platform::GetLastError());
      }
      jobPath = companion.originalJob;
    }
    ClaimedJob claim;
    switch (claim.Claim(jobPath)) {
      case JobClaim::Claimed:
        break;
      case JobClaim::Busy:
        err_ << job << ": being delivered by another run\n";
        return Outcome::StillHeld;
      case JobClaim::Missing:
        return kept.held ? Outcome::Gone : JobGone(kept, job, recordPath);
      case JobClaim::Failed:
        return Problem(job, kept.held ? "cannot be opened" : "its job " + jobPath + " cannot be opened",
                       platform::GetLastError());
    }
    // A record lies in a folder the whole print group may write, and may
    // name any file: its job is only acted on when whoever wrote the record
    // owns the job too, as the router that wrote it owned the job it ran.
    if (!kept.held) {
      bool sameOwner = false;
      if (!platform::SameOwner(claim.handle(), recordPath, sameOwner)) {
        return Problem(job, "cannot be examined", platform::GetLastError());
      }
      if (!sameOwner) {
        return Problem(job, "names " + jobPath + ", which belongs to another user", platform::kErrorAccessDenied);
      }
    }
    // The record as it stands now that no other run can change it: another
    // run may have finished the job after we listed it.
    if (!platform::FileExists(jobPath)) return Outcome::Gone;
    if (!ReadHeldCompanion(recordPath, companion)) {
      if (!kept.held && platform::GetLastError() == platform::kErrorFileNotFound) return Outcome::Gone;
      return Problem(job, "has no readable companion " + HeldCompanionPath(job), platform::GetLastError());
    }
    if (!kept.held && companion.originalJob != jobPath) return Outcome::Gone;
    CrashPointForTests("locked");
    // Nothing to deliver is no proof of delivery: such a job is left to the operator.
    if (companion.steps.empty()) return Problem(job, "companion lists no send", platform::kErrorInvalidData);

    JobProgress progress(held_, kept.RecordName(), companion);
    if (settle != nullptr) {
      for (std::size_t i = 0; i < progress.steps().size(); ++i) {
        if (progress.steps()[i].state == StepState::InDoubt) progress.Settle(i, *settle);
      }
    }
    // The library reads the very file we locked and checked, not whatever
    // might have been put at its name since. Copies and moves go by the name
    // (in the pinned held folder for a held job): they refuse a link there.
    const AnsiString openPath = claim.OpenPath();
    const bool goOn = ReadRouterSwitch(kDeliverPastFailuresValue);
    std::size_t inDoubt = 0;
    bool stopped = false;
    for (std::size_t i = 0; i < progress.steps().size() && !stopped; ++i) {
      const HeldStep& step = progress.steps()[i];
      if (step.state == StepState::Delivered) continue;
      if (step.state == StepState::InDoubt) {
        // Only the operator can tell whether it arrived; the later steps
        // wait, so that the table's order still holds.
        ++inDoubt;
        break;
      }
      if (platform::TerminationRequested()) break;
      if (!progress.Begin(i)) {
        Problem(job, "progress could not be recorded, nothing more is delivered", platform::GetLastError());
        return Outcome::StillHeld;
      }
      CrashPointForTests("updated");
      const TFormRun::StepResult result = Deliver(step, companion.printerName, job,
                                                  step.kind == StepKind::Send ? openPath : jobPath);
      progress.End(i, result.delivered, result.result);
      if (result.delivered) CrashPointForTests("sent");
      stopped = !result.delivered && step.kind != StepKind::Send && !goOn;
    }

    if (!progress.AllDelivered()) {
      if (!progress.Save()) Problem(job, "companion could not be updated", platform::GetLastError());
      const std::size_t missing = progress.steps().size() - progress.CountIn(StepState::Delivered);
      out_ << job << ": still " << (kept.held ? "held" : "kept") << ", " << missing << " destination(s) missing";
      if (inDoubt > 0) {
        out_ << "; a delivery is in doubt: see whether it arrived, then run rdx64resend --mark-delivered or "
                "--send-again with this job";
      }
      out_ << "\n";
      return Outcome::StillHeld;
    }
    // The job first: a record without its job is only a leftover, a job
    // without its record could not be finished.
    if (!platform::DeleteFile(jobPath) && platform::GetLastError() != platform::kErrorFileNotFound) {
      return Problem(job, "could not be removed", platform::GetLastError());
    }
    CrashPointForTests("job-deleted");
    progress.Remove();
    Log(kept.held ? "Removed held job " + job + ", every send succeeded"
                  : "Finished kept job " + jobPath + ", every destination delivered");
    out_ << job << ": delivered and removed\n";
    return Outcome::Delivered;
  }

  void Log(const AnsiString& message) { AppendJobLogLine(dataDir_, message); }

  Outcome Problem(const AnsiString& job, const AnsiString& what, uint32_t error) {
    Log("Could not resend " + job + ": " + what + ", error " + std::to_string(error));
    err_ << job << ": " << what << ": " << platform::SysErrorMessage(error) << "\n";
    return Outcome::StillHeld;
  }

 private:
  TFormRun::StepResult Deliver(const HeldStep& step, const AnsiString& printerName, const AnsiString& job,
                               const AnsiString& path) {
    if (step.kind == StepKind::Send) {
      const int32_t result =
          SendJobFile(entry_, printerName, step.HostPort(), path, StrToIntDef(step.timeoutSec, 0));
      Log("Resent " + job + " to " + step.HostPort() + " for " + printerName + ", ret=" + std::to_string(result));
      return {SendReachedBackEnd(result), result};
    }
    // A companion may have been written by any member of the print group:
    // a copy or move is made only where the routing table, which only the
    // administrator writes, still sends this printer's jobs.
    if (!StillInTable(step, printerName)) {
      Problem(job, AnsiString(StepKindText(step.kind)) + " to " + step.Destination() +
                       " is not in the routing table for " + printerName,
              platform::kErrorAccessDenied);
      return {false, static_cast<int32_t>(platform::kErrorAccessDenied)};
    }
    const TFormRun::StepResult result = form_->RunStep(path, printerName, step);
    Log("Resent " + job + " as " + StepKindText(step.kind) + " to " + step.Destination() +
        (result.delivered ? AnsiString(", done") : ", error " + std::to_string(result.result)));
    return result;
  }

  bool StillInTable(const HeldStep& step, const AnsiString& printerName) {
    if (!tableLoaded_) {
      AnsiString error;
      tableLoaded_ = LoadRoutingTable(platform::RoutingTablePath(), table_, error);
    }
    if (!tableLoaded_) return false;
    const std::vector<HeldStep> steps = SelectSteps(table_, printerName);
    return std::any_of(steps.begin(), steps.end(), [&](const HeldStep& current) {
      return current.kind == step.kind && current.destServer == step.destServer &&
             current.portLocation == step.portLocation;
    });
  }

  // A kept job whose file is not where its record says: moved into the held
  // folder by a run that ended before it removed its record, or delivered
  // to the end and deleted by a run that ended before it removed its record
  // (its last step then still shows in doubt: a run deletes its job only
  // after the last step), or taken away by hand.
  Outcome JobGone(const KeptJob& kept, const AnsiString& job, const AnsiString& recordPath) {
    if (platform::FileExists(held_.Entry(kept.JobName()))) {
      platform::DeleteFile(recordPath);
      return Outcome::Gone;
    }
    HeldCompanion companion;
    if (ReadHeldCompanion(recordPath, companion) && NothingLeftToRun(companion)) {
      platform::DeleteFile(recordPath);
      return Outcome::Gone;
    }
    return Problem(job, "its job " + companion.originalJob + " is gone", platform::kErrorFileNotFound);
  }

  static bool NothingLeftToRun(const HeldCompanion& companion) {
    return std::all_of(companion.steps.begin(), companion.steps.end(), [](const HeldStep& step) {
      return step.state == StepState::Delivered || step.state == StepState::InDoubt;
    });
  }

  AnsiString dataDir_;
  const platform::PinnedFolder& held_;
  AnsiString folder_;
  std::ostream& out_;
  std::ostream& err_;
  platform::SharedLibrary library_;
  Maicomm3Function entry_ = nullptr;
  std::unique_ptr<TFormRun> form_;
  std::string table_;
  bool tableLoaded_ = false;
};

void ListSteps(const HeldCompanion& companion, std::ostream& out) {
  for (const HeldStep& step : companion.steps) {
    out << "\t" << StepStateText(step.state) << ": " << StepKindText(step.kind) << " to " << step.Destination();
    if (step.kind == StepKind::Send) {
      out << " for " << companion.printerName << ", time-out " << StrToIntDef(step.timeoutSec, 0);
    }
    if (!step.time.empty()) out << ", ret=" << step.result << " at " << step.time;
    out << "\n";
  }
}

void ListForDryRun(const platform::PinnedFolder& held, const AnsiString& folder, const std::vector<KeptJob>& jobs,
                   const std::vector<AnsiString>& leftovers, std::ostream& out) {
  for (const KeptJob& kept : jobs) {
    out << platform::JoinPath(folder, kept.ShownName());
    HeldCompanion companion;
    if (ReadHeldCompanion(held.Entry(kept.RecordName()), companion)) {
      out << (kept.held ? "\theld " : "\tkept in place ") << companion.heldTime << " from " << companion.originalJob
          << "\n";
      ListSteps(companion, out);
    } else {
      out << "\tno readable companion\n";
    }
  }
  for (const AnsiString& leftover : leftovers) {
    out << platform::JoinPath(folder, leftover) << "\tcompanion without a job\n";
  }
}

// The held and kept jobs of the folder, oldest first (names sort by the
// time they were made).
bool ListJobs(const platform::PinnedFolder& held, std::vector<KeptJob>& jobs, std::vector<AnsiString>& leftovers) {
  std::vector<AnsiString> heldNames, records;
  if (!ListHeldJobs(held.path(), heldNames, leftovers) || !ListKeptJobs(held.path(), records)) return false;
  jobs.clear();
  for (const AnsiString& name : heldNames) jobs.push_back({name.substr(0, name.size() - 4), true});
  for (const AnsiString& name : records) jobs.push_back({name.substr(0, name.size() - 4), false});
  std::stable_sort(jobs.begin(), jobs.end(), [](const KeptJob& a, const KeptJob& b) { return a.base < b.base; });
  return true;
}

}  // namespace

bool ParseResendArguments(const std::vector<AnsiString>& arguments, ResendRequest& request, AnsiString& error) {
  const auto isJob = [](const AnsiString& argument) { return !argument.empty() && argument[0] != '-'; };
  if (arguments.size() == 2 && (arguments[0] == "--mark-delivered" || arguments[0] == "--send-again")) {
    if (!isJob(arguments[1])) {
      error = arguments[0] + " expects a held or kept job";
      return false;
    }
    request = {arguments[0] == "--mark-delivered" ? ResendMode::MarkDelivered : ResendMode::SendAgain, arguments[1]};
    return true;
  }
  if (arguments.size() != 1 || arguments[0].empty()) {
    error = "expects exactly one of --dry-run, --all or a held job";
    return false;
  }
  const AnsiString& argument = arguments[0];
  if (argument == "--dry-run") {
    request = {ResendMode::DryRun, {}};
  } else if (argument == "--all") {
    request = {ResendMode::All, {}};
  } else if (!isJob(argument)) {
    error = "unknown option " + argument;
    return false;
  } else {
    request = {ResendMode::One, argument};
  }
  return true;
}

int RunResend(const ResendRequest& request, std::ostream& out, std::ostream& err) {
  AnsiString dataDir;
  GetCommonAppDataDir(dataDir);
  if (dataDir.empty()) {
    err << "rdx64resend: the common data folder is not known\n";
    return kResendFailed;
  }
  const AnsiString folder = HeldFolder(dataDir);
  // The held folder is opened once, never through a link, and every later
  // step goes through that handle: a member of the folder's group could
  // otherwise swap it for a link to a folder of root's while a run is busy.
  // Run as root, the command then acts as the folder's owner.
  platform::PinnedFolder held;
  std::vector<KeptJob> jobs;
  std::vector<AnsiString> leftovers;
  if (!held.Open(folder)) {
    if (platform::GetLastError() != platform::kErrorFileNotFound) {
      err << "rdx64resend: cannot read " << folder << ": " << platform::SysErrorMessage(platform::GetLastError())
          << "\n";
      return kResendFailed;
    }
  } else if (!held.ActAsOwner()) {
    err << "rdx64resend: cannot act as the owner of " << folder << ": "
        << platform::SysErrorMessage(platform::GetLastError()) << "\n";
    return kResendFailed;
  } else {
    // What a killed run left half-written.
    platform::RemoveStaleTemporaries(held.path());
    if (!ListJobs(held, jobs, leftovers)) {
      err << "rdx64resend: cannot read " << folder << ": " << platform::SysErrorMessage(platform::GetLastError())
          << "\n";
      return kResendFailed;
    }
  }

  if (request.mode == ResendMode::DryRun) {
    ListForDryRun(held, folder, jobs, leftovers, out);
    return jobs.empty() ? kResendNothingHeld : kResendStillHeld;
  }
  StepState settled = StepState::NotRun;
  const StepState* settle = nullptr;
  if (request.mode != ResendMode::All) {
    AnsiString name = BaseName(request.job);
    if (!EndsWith(name, ".prn") && !EndsWith(name, kProgressExtension)) name += ".prn";
    const KeptJob wanted{name.substr(0, name.size() - 4), EndsWith(name, ".prn")};
    const bool listed = std::any_of(jobs.begin(), jobs.end(), [&](const KeptJob& job) {
      return job.base == wanted.base && job.held == wanted.held;
    });
    if (!listed) err << "rdx64resend: " << request.job << " is not held in " << folder << "\n";
    jobs.assign(listed ? 1 : 0, wanted);
    if (request.mode == ResendMode::MarkDelivered) settled = StepState::Delivered;
    if (request.mode != ResendMode::One) settle = &settled;
  }

  // A stopping service lets the delivery under way end and records it.
  platform::DeferTermination();
  ResendRun run(dataDir, held, folder, out, err);
  if (!jobs.empty() && !run.Bind()) return kResendFailed;
  for (const KeptJob& job : jobs) {
    if (platform::TerminationRequested()) break;
    // One job's trouble never keeps the others from their turn.
    try {
      run.Finish(job, settle);
    } catch (const std::exception& e) {
      run.Problem(platform::JoinPath(folder, job.ShownName()), std::string("failed: ") + e.what(),
                  platform::kErrorInvalidData);
    }
  }

  if (!held.valid()) return kResendNothingHeld;
  std::vector<KeptJob> remaining;
  if (!ListJobs(held, remaining, leftovers)) return kResendStillHeld;
  return remaining.empty() ? kResendNothingHeld : kResendStillHeld;
}
