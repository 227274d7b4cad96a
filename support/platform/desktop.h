#pragma once
// What the desktop does for the user: open a page or file with its default
// program, and show the machine's printers.
#include <string>

namespace platform {

// Asks the desktop to open `target` (a file or a web address) with its
// default program. Without `failure` it does not wait: false (last error
// set) only when that could not even be started. With `failure` it waits a
// few seconds to learn whether the desktop found a program for it, and on
// false says why there (e.g. "xdg-open ended with status 3").
bool OpenWithDesktop(const std::string& target, std::string* failure = nullptr);

// The command line that shows the machine's printers to the user.
std::string PrintersFolderCommandLine();

}  // namespace platform
