#include "standins/spooler/standin_options.h"

#include <cerrno>
#include <cstdlib>

namespace standin {

namespace {

// Rejects anything strtoll reads only in part. Trailing text leaves `end` short of the terminator,
// overflow sets errno, and values outside [low, high] fail. For a port, "70000" parses but fails
// the 65535 bound, and "80x" fails on the 'x'. `value` is written even when false is returned.
bool ParseInteger(const std::string& text, long long low, long long high, long long& value) {
  // On "" strtoll reads nothing and leaves `end` on the terminator with errno 0, so without this
  // check an empty value would pass as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on failure, so a stale value from earlier calls must be cleared first.
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0' && value >= low && value <= high;
}

}  // namespace

std::string UsageText() {
  return "usage: spooler-standin --out DIR [--address 127.0.0.1] [--port 20100] [--port-file FILE]\n"
         "                       [--reply TEXT] [--fail KEY=STATUS]... [--max-clients N]\n"
         "                       [--request-deadline SECONDS]\n";
}

bool ParseOptions(int argc, char** argv, StandinOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Help is tested before the value check, so "-h" works even as the last argument.
    if (name == "--help" || name == "-h") {
      error = "";
      return false;
    }
    if (i + 1 >= argc) {
      error = "missing value for " + name;
      return false;
    }
    const std::string value = argv[++i];
    long long number = 0;
    if (name == "--out") {
      options.outFolder = value;
    } else if (name == "--address") {
      options.address = value;
    } else if (name == "--port") {
      if (!ParseInteger(value, 0, 65535, number)) {
        error = "bad port: " + value;
        return false;
      }
      options.port = static_cast<uint16_t>(number);
    } else if (name == "--port-file") {
      options.portFile = value;
    } else if (name == "--reply") {
      options.reply = value;
    } else if (name == "--fail") {
      // The status follows the last '=', so a key may itself hold one.
      const auto eq = value.rfind('=');
      // eq == 0 rejects an empty key. "a=b=7" gives key "a=b" and status 7, and "a=" fails because
      // ParseInteger refuses the empty status.
      if (eq == std::string::npos || eq == 0 || !ParseInteger(value.substr(eq + 1), INT32_MIN, INT32_MAX, number)) {
        error = "bad --fail rule (KEY=STATUS): " + value;
        return false;
      }
      options.failRules.push_back(FailRule{value.substr(0, eq), static_cast<int32_t>(number)});
    } else if (name == "--max-clients") {
      if (!ParseInteger(value, 1, 4096, number)) {
        error = "bad --max-clients (1 to 4096): " + value;
        return false;
      }
      options.maxClients = static_cast<int>(number);
    } else if (name == "--request-deadline") {
      if (!ParseInteger(value, 1, 3600, number)) {
        error = "bad --request-deadline (1 to 3600 seconds): " + value;
        return false;
      }
      options.requestSeconds = static_cast<int>(number);
    } else {
      error = "unknown option: " + name;
      return false;
    }
  }
  // --out has no default, so it is checked once every argument has been read, whatever their
  // order.
  if (options.outFolder.empty()) {
    error = "--out DIR is required";
    return false;
  }
  return true;
}

}  // namespace standin
