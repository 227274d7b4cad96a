#pragma once
// What the desktop does for the user: open a page or file with its default
// program, and show the machine's printers.
#include <string>

namespace platform {

// Asks the desktop to open `target` (a file or a web address) with its
// default program, without waiting. False (last error set) when that could
// not even be started.
bool OpenWithDesktop(const std::string& target);

// The command line that shows the machine's printers to the user.
std::string PrintersFolderCommandLine();

}  // namespace platform
