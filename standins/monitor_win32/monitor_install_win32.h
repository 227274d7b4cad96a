#pragma once
// Installing and removing the monitor: its library copied into the system
// folder, the monitor added to the spooler, and its port "RPT1:".
#include <string>

namespace rdxmon {

// `library` is the monitor library to install. Returns a Win32 result;
// every failure is logged.
unsigned long InstallMonitor(const std::wstring& library);
// Removes the ports, the monitor and the copy of `libraryName` (a file name)
// in the system folder.
unsigned long UninstallMonitor(const std::wstring& libraryName);

// The file name of the monitor library built for this machine's programs.
#ifdef _WIN64
inline constexpr wchar_t kLibraryName[] = L"rdx64mon.dll";
#else
inline constexpr wchar_t kLibraryName[] = L"rdx32mon.dll";
#endif

}  // namespace rdxmon
