// The spooler's entry into the "Redirected Port" monitor: the MONITOR2
// table. Each open port or configuration channel is an object of its own,
// so several jobs print at once without shared state; ports live in the
// registry. No call waits for anything but the file system, and no C++
// exception crosses into the spooler.
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "standins/monitor_win32/monitor_log_win32.h"
#include "standins/monitor_win32/port_job_win32.h"
#include "standins/monitor_win32/port_store_win32.h"

namespace {

// Stands for the monitor instance; the monitor keeps nothing per instance.
int gMonitorTag;

// A configuration channel: the monitor's (",XcvMonitor") or one port's.
struct XcvChannel {
  // The name passed to XcvOpenPort (empty when it was null) and the access mask asked for, both
  // kept as given.
  std::wstring object;
  ACCESS_MASK access = 0;
};

// Runs `body` and passes on its result; a body that fails sets its own last error. Any exception
// is logged under `what` and turned into FALSE with ERROR_NOT_ENOUGH_MEMORY, so none reaches the
// spooler.
template <typename Body>
BOOL Guarded(const char* what, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    rdxmon::MonitorLog(std::string(what) + " failed: " + e.what());
  } catch (...) {
    rdxmon::MonitorLog(std::string(what) + " failed");
  }
  ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

BOOL WINAPI EnumPortsEntry(HANDLE, LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned) {
  return Guarded("EnumPorts", [&]() -> BOOL {
    if (level != 1 && level != 2) {
      ::SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    const auto names = rdxmon::ListPorts();
    const std::wstring description = rdxmon::kMonitorName;
    // Each port takes one fixed record plus its name with the terminator; level 2 counts the
    // description twice because it fills two fields. For example, level 1 with ports "A" and "BC"
    // and an 8-byte record needs 16 + (2 + 3) * 2 = 26 bytes.
    const DWORD record = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    DWORD total = 0;
    for (const auto& name : names) {
      total += record + static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t));
      if (level == 2) total += static_cast<DWORD>(2 * (description.size() + 1) * sizeof(wchar_t));
    }
    *needed = total;
    *returned = 0;
    // The needed size is set before this check so the spooler can retry with a buffer that large;
    // on failure `returned` stays 0.
    if (ports == nullptr || size < total) {
      ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // Records first, their strings from the end of the buffer.
    wchar_t* text = reinterpret_cast<wchar_t*>(ports + total);
    auto place = [&](const std::wstring& value) {
      text -= value.size() + 1;
      std::memcpy(text, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
      return text;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (level == 1) {
        reinterpret_cast<PORT_INFO_1W*>(ports)[i].pName = place(names[i]);
      } else {
        PORT_INFO_2W& info = reinterpret_cast<PORT_INFO_2W*>(ports)[i];
        info.pPortName = place(names[i]);
        // The monitor name and the description each get their own copy of the same text.
        info.pMonitorName = place(description);
        info.pDescription = place(description);
        info.fPortType = PORT_TYPE_WRITE;
        info.Reserved = 0;
      }
    }
    *returned = static_cast<DWORD>(names.size());
    return TRUE;
  });
}

BOOL WINAPI OpenPortEntry(HANDLE, LPWSTR name, PHANDLE handle) {
  return Guarded("OpenPort", [&]() -> BOOL {
    // A null or unknown name is refused before any object is made.
    if (name == nullptr || handle == nullptr || !rdxmon::PortExists(name)) {
      ::SetLastError(ERROR_UNKNOWN_PORT);
      return FALSE;
    }
    *handle = new rdxmon::PortJob(name);
    return TRUE;
  });
}

BOOL WINAPI StartDocPortEntry(HANDLE port, LPWSTR printer, DWORD jobId, DWORD level, LPBYTE docInfo) {
  return Guarded("StartDocPort", [&]() -> BOOL {
    std::wstring title;
    // DOC_INFO_1W and DOC_INFO_2W both begin with pDocName, so one cast serves both levels.
    if ((level == 1 || level == 2) && docInfo != nullptr) {
      const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
      if (info->pDocName != nullptr) title = info->pDocName;
    }
    return static_cast<rdxmon::PortJob*>(port)->Start(printer != nullptr ? printer : L"", jobId, title);
  });
}

BOOL WINAPI WritePortEntry(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written) {
  return Guarded("WritePort", [&]() -> BOOL {
    unsigned long done = 0;
    const bool ok = static_cast<rdxmon::PortJob*>(port)->Write(buffer, size, done);
    // The count is reported even when Write fails, so a partial write reaches the spooler.
    if (written != nullptr) *written = done;
    return ok;
  });
}

// The port is write-only (PORT_TYPE_WRITE): every read fails with ERROR_NOT_SUPPORTED and zero
// bytes.
BOOL WINAPI ReadPortEntry(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  if (read != nullptr) *read = 0;
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL WINAPI EndDocPortEntry(HANDLE port) {
  return Guarded("EndDocPort", [&]() -> BOOL { return static_cast<rdxmon::PortJob*>(port)->End(); });
}

BOOL WINAPI ClosePortEntry(HANDLE port) {
  // Ends the PortJob made by OpenPortEntry; the handle must not be used afterwards.
  delete static_cast<rdxmon::PortJob*>(port);
  return TRUE;
}

BOOL WINAPI XcvOpenPortEntry(HANDLE, LPCWSTR object, ACCESS_MASK access, PHANDLE handle) {
  return Guarded("XcvOpenPort", [&]() -> BOOL {
    *handle = new XcvChannel{object != nullptr ? object : L"", access};
    return TRUE;
  });
}

// "AddPort" and "DeletePort" with the port name (UTF-16 with its zero) as
// input; the spooler checks the caller's right to administer the server.
DWORD WINAPI XcvDataPortEntry(HANDLE, LPCWSTR command, PBYTE input, DWORD inputSize, PBYTE, DWORD,
                              PDWORD outputNeeded) {
  try {
    if (outputNeeded != nullptr) *outputNeeded = 0;
    if (command == nullptr) return ERROR_INVALID_PARAMETER;
    const bool add = std::wcscmp(command, L"AddPort") == 0;
    const bool remove = std::wcscmp(command, L"DeletePort") == 0;
    if (!add && !remove) return ERROR_INVALID_PARAMETER;
    if (input == nullptr || inputSize < sizeof(wchar_t)) return ERROR_INVALID_PARAMETER;
    // The input is taken as whole UTF-16 units, so an odd last byte is dropped. The string is then
    // cut at its first zero: 6 bytes holding L"P1" and its zero become "P1".
    std::wstring port(reinterpret_cast<const wchar_t*>(input), inputSize / sizeof(wchar_t));
    port.resize(std::wcslen(port.c_str()));
    const long result = add ? rdxmon::AddMonitorPort(port) : rdxmon::DeleteMonitorPort(port);
    // ERROR_ALREADY_EXISTS is not logged but is still returned to the spooler.
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS) {
      rdxmon::MonitorLog(std::string(add ? "AddPort" : "DeletePort") + " failed, error " + std::to_string(result));
    }
    return static_cast<DWORD>(result);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

BOOL WINAPI XcvClosePortEntry(HANDLE handle) {
  delete static_cast<XcvChannel*>(handle);
  return TRUE;
}

// There is no per-instance state to release.
VOID WINAPI ShutdownEntry(HANDLE) {}

MONITOR2 MakeTable() {
  // Entries not assigned below stay null from this zero initialization.
  MONITOR2 table{};
  table.cbSize = sizeof table;
  table.pfnEnumPorts = EnumPortsEntry;
  table.pfnOpenPort = OpenPortEntry;
  table.pfnStartDocPort = StartDocPortEntry;
  table.pfnWritePort = WritePortEntry;
  table.pfnReadPort = ReadPortEntry;
  table.pfnEndDocPort = EndDocPortEntry;
  table.pfnClosePort = ClosePortEntry;
  table.pfnXcvOpenPort = XcvOpenPortEntry;
  table.pfnXcvDataPort = XcvDataPortEntry;
  table.pfnXcvClosePort = XcvClosePortEntry;
  table.pfnShutdown = ShutdownEntry;
  return table;
}

// Filled once, before the spooler can call any entry, and never changed.
const MONITOR2 kTable = MakeTable();

}  // namespace

extern "C" __declspec(dllexport) LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitor) {
  // Null arguments are refused. Otherwise the tag's address becomes the monitor handle, and the
  // constant table is returned through the interface's non-const pointer type.
  if (init == nullptr || monitor == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *monitor = &gMonitorTag;
  return const_cast<LPMONITOR2>(&kTable);
}
