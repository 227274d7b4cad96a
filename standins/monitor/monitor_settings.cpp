/*
 * Reads the Redirected Port monitor's registry settings and its port list, and matches a port
 * against that list. ReadMonitorSettings fills both strings after the settings key opens.
 * ReadMonitorPorts collects the value names under the ports key. ListsPort compares each with
 * SameTextUtf8. Each reader returns a registry error code, success meaning zero.
 */
#include "standins/monitor/monitor_settings.h"

#include "support/platform/case_fold.h"
#include "support/platform/registry.h"
#include "support/platform/win_error.h"

namespace {

// A string setting, or empty when it is missing or not a string.
std::string ReadStringSetting(const platform::RegistryKey& key, const char* name) {
  std::string value;
  // Any failure of the query yields an empty string, so a missing value and one of another type
  // look alike to callers.
  if (key.QueryString(name, value) != static_cast<long>(platform::kErrorSuccess)) return {};
  return value;
}

}  // namespace

long ReadMonitorSettings(MonitorSettings& settings) {
  platform::RegistryKey key;
  const long result = platform::RegistryKey::Open(kMonitorKeyPath, key);
  if (result != static_cast<long>(platform::kErrorSuccess)) return result;
  settings.portCommand = ReadStringSetting(key, kPortCommandValue);
  settings.firstTempDir = ReadStringSetting(key, kFirstTempDirValue);
  return result;
}

long ReadMonitorPorts(std::vector<std::string>& ports) {
  ports.clear();
  platform::RegistryKey key;
  long result = platform::RegistryKey::Open(kMonitorPortsKeyPath, key);
  // A missing ports key counts as an empty list rather than an error.
  if (result == static_cast<long>(platform::kErrorFileNotFound)) return platform::kErrorSuccess;
  if (result != static_cast<long>(platform::kErrorSuccess)) return result;
  std::vector<platform::RegistryValue> values;
  result = key.EnumValues(values);
  if (result != static_cast<long>(platform::kErrorSuccess)) return result;
  for (const auto& value : values) {
    // Ports are the value names; their data is ignored and the unnamed default value is skipped.
    if (!value.name.empty()) ports.push_back(value.name);
  }
  return result;
}

bool ListsPort(const std::vector<std::string>& ports, const std::string& port) {
  for (const auto& candidate : ports) {
    if (SameTextUtf8(candidate, port)) return true;
  }
  return false;
}
