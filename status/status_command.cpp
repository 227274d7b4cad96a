/*
 * Parses the rdx64status arguments into a StatusCommand and runs it. RunStatus turns --day or
 * --since into a time window, collects one report and writes it as text, as JSON or as a check
 * line. ParseDuration reads the --since value.
 */
#include "status/status_command.h"

#include <charconv>
#include <ostream>

#include "status/local_time.h"
#include "status/status_output.h"

namespace {
// 31 days in seconds (2,678,400), the widest --since accepted.
constexpr int64_t kLongestWindow = 31 * 86400;
}  // namespace

const char kStatusUsage[] =
    "Usage: rdx64status [--day YYYYMMDD | --since DURATION] [--json] [--grace SECONDS]\n"
    "       rdx64status --check [--day YYYYMMDD | --since DURATION] [-w MEASURE=RANGE]... [-c MEASURE=RANGE]...\n"
    "DURATION: a number with s, m, h or d (2h, 30m); MEASURE: failed_sends, kept_jobs, held_jobs, oldest_held_s, in_doubt;\n"
    "RANGE in the Monitoring Plugins syntax (10, 10:, ~:10, 10:20, @10:20; empty removes a threshold).\n";

bool ParseDuration(const std::string& text, int64_t& seconds) {
  if (text.empty()) return false;
  int64_t unit = 1;
  std::string number = text;
  // A trailing s, m, h or d sets the unit and is dropped; any other last character leaves the
  // whole text as seconds.
  switch (text.back()) {
    case 's': unit = 1; number.pop_back(); break;
    case 'm': unit = 60; number.pop_back(); break;
    case 'h': unit = 3600; number.pop_back(); break;
    case 'd': unit = 86400; number.pop_back(); break;
    default: break;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The value is compared with the limit divided by the unit before multiplying, so the product
  // cannot overflow: with h, 744 passes and 745 fails. A bare "h" leaves an empty number, and
  // "-5m" parses but is not positive.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || value <= 0 ||
      value > kLongestWindow / unit) {
    return false;
  }
  seconds = value * unit;
  return true;
}

bool ParseStatusArguments(const std::vector<std::string>& arguments, StatusCommand& command, std::string& error) {
  // Reset so that every default, including DefaultThresholds, is in place before any option
  // changes it.
  command = StatusCommand{};
  bool json = false;
  bool check = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    const bool takesValue =
        option == "--day" || option == "--since" || option == "--grace" || option == "-w" || option == "-c";
    // Checked before any value is taken, so the arguments[++i] reads below never pass the end.
    if (takesValue && i + 1 >= arguments.size()) {
      error = option + " needs a value";
      return false;
    }
    if (option == "--json") {
      json = true;
    } else if (option == "--check") {
      check = true;
    } else if (option == "--help" || option == "-h") {
      // Parsing goes on after --help, so a bad later argument is still an error.
      command.help = true;
    } else if (option == "--day") {
      command.hasDay = true;
      // A repeated --day or --since overwrites the earlier value.
      if (!ParseDay(arguments[++i], command.day)) {
        error = "--day expects a date YYYYMMDD, not " + arguments[i];
        return false;
      }
    } else if (option == "--since") {
      command.hasSince = true;
      // Kept as typed (for example "2h") for the check's line; it is read before ++i moves past
      // it.
      command.sinceText = arguments[i + 1];
      if (!ParseDuration(arguments[++i], command.sinceSeconds)) {
        error = "--since expects a duration such as 30m, 2h or 1d (at most 31d), not " + arguments[i];
        return false;
      }
    } else if (option == "--grace") {
      const std::string& text = arguments[++i];
      const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), command.graceSeconds);
      // A grace of 0 is accepted and makes every job file in the monitor folder count as kept.
      if (text.empty() || failure != std::errc() || end != text.data() + text.size() || command.graceSeconds < 0) {
        error = "--grace expects a number of seconds, not " + text;
        return false;
      }
    } else if (option == "-w" || option == "-c") {
      if (!SetThreshold(command.thresholds, option == "-c", arguments[++i], error)) return false;
    } else {
      error = "unknown argument " + option;
      return false;
    }
  }
  // These conflicts are checked only after all arguments are read, so the order of options does
  // not matter.
  if (command.hasDay && command.hasSince) {
    error = "--day and --since exclude each other";
    return false;
  }
  if (json && check) {
    error = "--json and --check exclude each other";
    return false;
  }
  // Both flags together were rejected above, so at most one of them is set here.
  command.mode = check ? StatusMode::Check : json ? StatusMode::Json : StatusMode::Text;
  return true;
}

int RunStatus(const StatusCommand& command, std::ostream& out) {
  StatusOptions options;
  options.graceSeconds = command.graceSeconds;
  const int64_t now = LocalNow();
  std::string windowText = "today";
  if (command.hasSince) {
    options.window = SinceWindow(now, command.sinceSeconds);
    // For example, --since 2h reads "in the last 2h".
    windowText = "in the last " + command.sinceText;
  } else {
    // Without --since or --day, the window is the day containing now.
    options.window = DayWindow(command.hasDay ? command.day : now);
    if (command.hasDay) windowText = "on " + DayText(command.day);
  }
  const StatusReport report = CollectStatus(options);
  switch (command.mode) {
    case StatusMode::Check: {
      const CheckResult result = EvaluateCheck(report, command.thresholds, windowText);
      out << result.line << "\n";
      // The check returns its own code, whereas text and JSON return 0, or 1 when anything was
      // unreadable.
      return result.exitCode;
    }
    case StatusMode::Json:
      WriteStatusJson(report, out);
      break;
    case StatusMode::Text:
      WriteStatusText(report, out);
      break;
  }
  return report.unreadable.empty() ? kStatusRead : kStatusIncomplete;
}
