// rdx64resend: finishes the jobs that the router kept, oldest first,
// delivering only what each one's record shows as missing. "--dry-run" lists
// them, "--all" finishes every one, a job name finishes that one;
// "--mark-delivered" and "--send-again" settle a delivery in doubt first.
// Exit status 0: nothing is held or kept any more; 1: something still is;
// 2: wrong arguments or no client library.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "router/resend.h"
#include "support/platform/program_arguments.h"
#include "support/platform/version_record.h"

CORVANTA_VERSION_RECORD(1, 0, 9, 0, 1, 0, 9, 0, "Resend held jobs", "Corvanta Ltd");

int main(int argc, char** argv) {
  try {
    ResendRequest request;
    AnsiString error;
    // A held job's name may hold any character the job file had.
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    const auto first = arguments.begin() + (arguments.empty() ? 0 : 1);
    if (!ParseResendArguments(std::vector<AnsiString>(first, arguments.end()), request, error)) {
      std::cerr << "rdx64resend: " << error << "\n"
                << "Usage: rdx64resend --dry-run | --all | JOB | --mark-delivered JOB | --send-again JOB\n";
      return kResendFailed;
    }
    return RunResend(request, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "rdx64resend: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "rdx64resend: unexpected failure\n";
  }
  return kResendFailed;
}
