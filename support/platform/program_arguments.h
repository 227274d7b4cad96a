#pragma once
// The program's own command-line arguments in the layer's text (UTF-8),
// whatever code page the system would narrow them to.
#include <string>
#include <vector>

namespace platform {

// Argument 0 (the program) first. `argc` and `argv` are main's; they are the
// answer where the system already passes UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
