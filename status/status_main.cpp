// rdx64status: what the router's log, the held folder and the monitor folder
// say needs attention, for people, for scripts (--json) and for monitoring
// systems (--check, with the Monitoring Plugins exit codes).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "status/status_command.h"
#include "support/platform/program_arguments.h"
#include "support/platform/version_record.h"

CORVANTA_VERSION_RECORD(1, 0, 0, 0, 1, 0, 0, 0, "Delivery status", "Corvanta Ltd");

int main(int argc, char** argv) {
  bool check = false;
  try {
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    const std::vector<std::string> options(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    for (const std::string& option : options) check = check || option == "--check";
    StatusCommand command;
    std::string error;
    if (!ParseStatusArguments(options, command, error)) {
      std::cerr << "rdx64status: " << error << "\n" << kStatusUsage;
      // A monitoring system shows a wrong command as UNKNOWN.
      return check ? kCheckUnknown : kStatusWrongArguments;
    }
    if (command.help) {
      std::cout << kStatusUsage;
      return 0;
    }
    return RunStatus(command, std::cout);
  } catch (const std::exception& e) {
    std::cout << (check ? "RDX64 UNKNOWN - " : "rdx64status: ") << e.what() << "\n";
  } catch (...) {
    std::cout << (check ? "RDX64 UNKNOWN - " : "rdx64status: ") << "unexpected failure\n";
  }
  return check ? kCheckUnknown : kStatusWrongArguments;
}
