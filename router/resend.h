#pragma once
// The resend command: finishes the jobs that runs of the router kept (held
// jobs, and jobs kept where they were after an abort, a termination request
// or a crash), oldest first, one job at a time under the job's own lock,
// delivering only what each job's record shows as not yet delivered.
#include <iosfwd>
#include <vector>

#include "support/ansi_split.h"

enum class ResendMode { DryRun, All, One, MarkDelivered, SendAgain };

struct ResendRequest {
  ResendMode mode = ResendMode::All;
  // ResendMode::One and the two settling modes: the held job's or the
  // progress record's name or path.
  AnsiString job;
};

// Exit statuses: nothing is held or kept any more / something still is /
// the command was wrong or could not bind the client library.
inline constexpr int kResendNothingHeld = 0;
inline constexpr int kResendStillHeld = 1;
inline constexpr int kResendFailed = 2;

// The command line after the program path: "--dry-run", "--all", one job,
// or "--mark-delivered" or "--send-again" followed by one job. False with
// `error` set for anything else.
bool ParseResendArguments(const std::vector<AnsiString>& arguments, ResendRequest& request, AnsiString& error);

// Runs the request; progress and problems go to `out` and `err` as well as
// to the router's daily log. Returns one of the exit statuses above.
int RunResend(const ResendRequest& request, std::ostream& out, std::ostream& err);

// A test seam: with CORVANTA_TEST_RESEND_CRASH set to one of "locked",
// "sent", "updated" or "job-deleted" the command ends at once at that point,
// as if killed, to show that no point of a resend can lose a job or repeat
// a delivery.
