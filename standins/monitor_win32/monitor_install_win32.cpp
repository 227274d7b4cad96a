/*
 * Installs and removes the monitor in a fixed order. Install copies the library into the system
 * folder unless it already runs from there, registers it with the spooler under kMonitorName, then
 * adds the default port key. Uninstall goes the other way: registry ports and key first, then the
 * spooler's monitor, then the library file. Install stops at the first failure. Uninstall carries
 * on through every step and returns the last failure it logged. Logged writes each failure to the
 * monitor log and passes the code back unchanged, so callers can return it directly.
 */
#include "standins/monitor_win32/monitor_install_win32.h"

#include <windows.h>
#include <winspool.h>

#include "standins/monitor_win32/monitor_log_win32.h"
#include "standins/monitor_win32/port_store_win32.h"
#include "support/platform/win32_text.h"

namespace rdxmon {

namespace {

// Keeps what follows the last slash or backslash, so "C:\build\rdx64mon.dll" gives "rdx64mon.dll";
// a path with neither comes back whole.
std::wstring NameOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  ::GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

// Returns `error` so a failing step can be written as `return Logged(...)`.
unsigned long Logged(const std::string& what, unsigned long error) {
  MonitorLog(what + ", error " + std::to_string(error));
  return error;
}

}  // namespace

unsigned long InstallMonitor(const std::wstring& library) {
  const std::wstring name = NameOf(library);
  const std::wstring installed = SystemFolder() + L"\\" + name;
  // The spooler loads monitors from the system folder. A copy that is in
  // use by a running spooler stays as it is.
  if (::CompareStringOrdinal(library.c_str(), -1, installed.c_str(), -1, TRUE) != CSTR_EQUAL &&
      !::CopyFileW(library.c_str(), installed.c_str(), FALSE) && ::GetFileAttributesW(installed.c_str()) ==
                                                                     INVALID_FILE_ATTRIBUTES) {
    return Logged("Cannot copy " + platform::Narrow(library) + " to " + platform::Narrow(installed), ::GetLastError());
  }
  std::wstring monitorName = kMonitorName;
  MONITOR_INFO_2W info{};
  info.pName = monitorName.data();
  // Only the file name goes to the spooler, which looks for it in the system folder; the cast is
  // needed because the struct field is not const.
  info.pDLLName = const_cast<wchar_t*>(name.c_str());
  // An already registered monitor counts as success, so running setup again still reaches the port
  // step.
  if (!::AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info)) &&
      ::GetLastError() != ERROR_PRINT_MONITOR_ALREADY_INSTALLED) {
    return Logged("AddMonitor " + platform::Narrow(monitorName) + " failed", ::GetLastError());
  }
  const long port = AddMonitorPort(kDefaultPort);
  // An existing port is also success, which keeps a repeated install harmless.
  if (port != ERROR_SUCCESS && port != ERROR_ALREADY_EXISTS) return Logged("Cannot add port RPT1:", port);
  return ERROR_SUCCESS;
}

unsigned long UninstallMonitor(const std::wstring& libraryName) {
  unsigned long result = ERROR_SUCCESS;
  // Ports go first because the monitor's key can only be removed after its subkeys.
  const long ports = DeleteMonitorKey();
  if (ports != ERROR_SUCCESS) result = Logged("Cannot remove the monitor's ports", ports);
  std::wstring monitorName = kMonitorName;
  // An unknown or missing monitor is not an error, so uninstalling after a partial install
  // succeeds.
  if (!::DeleteMonitorW(nullptr, nullptr, monitorName.data()) && ::GetLastError() != ERROR_UNKNOWN_PRINT_MONITOR &&
      ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    result = Logged("DeleteMonitor failed", ::GetLastError());
  }
  const std::wstring installed = SystemFolder() + L"\\" + libraryName;
  // A library still loaded somewhere goes at the next restart.
  if (!::DeleteFileW(installed.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    ::MoveFileExW(installed.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  // A file that could not be deleted and was only scheduled for removal at restart does not change
  // the result.
  return result;
}

}  // namespace rdxmon
