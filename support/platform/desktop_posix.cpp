#include "support/platform/desktop.h"

#include "support/platform/process.h"

namespace platform {

bool OpenWithDesktop(const std::string& target) { return StartProcess({"xdg-open", target}, false); }

// The print server's own page of printers, in the desktop's browser.
std::string PrintersFolderCommandLine() { return "xdg-open http://localhost:631/printers/"; }

}  // namespace platform
