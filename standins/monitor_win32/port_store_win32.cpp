/*
 * Stores the monitor's ports as registry subkeys under HKLM Monitors\<monitor>\Ports, always in
 * the 64-bit view so 32-bit and 64-bit callers see the same keys. Key is a scope guard that closes
 * whatever handle was opened into it. Adding reports an existing port as ERROR_ALREADY_EXISTS.
 * Deleting reports a missing port or Ports key as ERROR_UNKNOWN_PORT. DeleteMonitorKey removes
 * keys bottom-up because a key with subkeys cannot be deleted.
 */
#include "standins/monitor_win32/port_store_win32.h"

#include <windows.h>

namespace rdxmon {

namespace {

const std::wstring kMonitorsKey = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

std::wstring PortsKey() { return kMonitorsKey + kMonitorName + L"\\Ports"; }

class Key {
 public:
  ~Key() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool ValidPortName(const std::wstring& port) {
  // "RPT1:" passes. Names containing ',' are rejected because a printer's port list is
  // comma-separated. Names containing '\' are rejected because they would form a nested key path.
  return !port.empty() && port.size() < 64 && port.find_first_of(L"\\,") == std::wstring::npos;
}

long AddMonitorPort(const std::wstring& port) {
  if (!ValidPortName(port)) return ERROR_INVALID_PARAMETER;
  Key key;
  DWORD disposition = 0;
  const long result = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (PortsKey() + L"\\" + port).c_str(), 0, nullptr, 0,
                                        KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.out(), &disposition);
  if (result != ERROR_SUCCESS) return result;
  // The disposition tells a newly created key from an existing one.
  return disposition == REG_OPENED_EXISTING_KEY ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
}

long DeleteMonitorPort(const std::wstring& port) {
  if (!ValidPortName(port)) return ERROR_INVALID_PARAMETER;
  Key ports;
  long result = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, PortsKey().c_str(), 0, KEY_WRITE | KEY_WOW64_64KEY, ports.out());
  if (result != ERROR_SUCCESS) return result == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PORT : result;
  result = ::RegDeleteKeyExW(ports.get(), port.c_str(), KEY_WOW64_64KEY, 0);
  return result == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PORT : result;
}

bool PortExists(const std::wstring& port) {
  if (!ValidPortName(port)) return false;
  Key key;
  return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (PortsKey() + L"\\" + port).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                         key.out()) == ERROR_SUCCESS;
}

std::vector<std::wstring> ListPorts() {
  std::vector<std::wstring> ports;
  Key key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, PortsKey().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.out()) !=
      ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // Reset on every pass because RegEnumKeyExW overwrites it with the name's length. Listing ends
    // at the first non-success, including ERROR_NO_MORE_ITEMS.
    DWORD length = 256;
    if (::RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ports.emplace_back(name, length);
  }
  return ports;
}

long DeleteMonitorKey() {
  // Each port's result is ignored; a leftover port surfaces later as a failure to delete the key.
  for (const auto& port : ListPorts()) DeleteMonitorPort(port);
  Key monitor;
  long result = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kMonitorsKey + kMonitorName).c_str(), 0,
                                KEY_WRITE | KEY_WOW64_64KEY, monitor.out());
  if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  ::RegDeleteKeyExW(monitor.get(), L"Ports", KEY_WOW64_64KEY, 0);
  result = ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (kMonitorsKey + kMonitorName).c_str(), KEY_WOW64_64KEY, 0);
  // A monitor key that is already gone counts as removed.
  return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

}  // namespace rdxmon
