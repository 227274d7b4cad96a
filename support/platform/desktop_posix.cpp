#include "support/platform/desktop.h"

#include "support/platform/process.h"
#include "support/platform/win_error.h"

namespace platform {

namespace {

// xdg-open fails at once when it finds no program, and says so only on its
// standard error, which a user at the desktop never sees; one that found a
// program may stay as long as that program does.
constexpr int kOpenerGraceMs = 3000;

}  // namespace

bool OpenWithDesktop(const std::string& target, std::string* failure) {
  if (failure == nullptr) return StartProcess({"xdg-open", target}, false);
  bool ended = false;
  uint32_t exitCode = 0;
  const bool started = StartProcessWaitingBriefly({"xdg-open", target}, kOpenerGraceMs, ended, exitCode);
  if (started && (!ended || exitCode == 0)) return true;
  *failure = started ? "xdg-open ended with status " + std::to_string(exitCode)
                     : "xdg-open error " + std::to_string(GetLastError());
  return false;
}

// The print server's own page of printers, in the desktop's browser.
std::string PrintersFolderCommandLine() { return "xdg-open http://localhost:631/printers/"; }

}  // namespace platform
