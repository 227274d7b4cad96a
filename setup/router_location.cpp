/*
 * Builds the router's native path beside the setup program, and quotes it with three positional
 * placeholders into a port command.
 */
#include "setup/router_location.h"

#include "support/platform/paths.h"

namespace setup {

std::string DefaultRouterPath(const std::string& programFolder) {
  return platform::NativePath(platform::JoinPath(programFolder, platform::ProgramFileName(kRouterFileName)));
}

std::string PortCommandFor(const std::string& routerPath) {
  return "\"" + platform::NativePath(routerPath) + "\" \"%1\" \"%2\" \"%3\"";
}

}  // namespace setup
