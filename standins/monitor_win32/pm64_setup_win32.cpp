// pm64\setup.exe: installs the monitor library that lies beside it (or, in
// a build tree, in the folder above). Exit code: the Win32 result.
#include <windows.h>

#include <string>

#include "standins/monitor_win32/monitor_install_win32.h"

int main() {
  try {
    wchar_t own[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring folder(own, length < MAX_PATH ? length : 0);
    folder.erase(folder.find_last_of(L"\\/") == std::wstring::npos ? 0 : folder.find_last_of(L"\\/"));
    std::wstring library = folder + L"\\" + rdxmon::kLibraryName;
    if (::GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES) {
      library = folder.substr(0, folder.find_last_of(L"\\/") == std::wstring::npos ? 0 : folder.find_last_of(L"\\/")) +
                L"\\" + rdxmon::kLibraryName;
    }
    return static_cast<int>(rdxmon::InstallMonitor(library));
  } catch (...) {
    return static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
  }
}
