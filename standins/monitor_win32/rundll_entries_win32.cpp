// The entries the setup tool runs through rundll32.exe:
//   rundll32.exe <short path of rdx32mon.dll>,InstallDll <the same path>
//   rundll32.exe <short path of rdx32mon.dll>,UninstallDll
// The argument is not trusted: the library installs itself, the file it was
// loaded from.
#include <windows.h>

#include <string>

#include "standins/monitor_win32/monitor_install_win32.h"

namespace {

std::wstring OwnPath() {
  HMODULE self = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnPath), &self);
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

std::wstring FileName(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" __declspec(dllexport) void CALLBACK InstallDll(HWND, HINSTANCE, LPSTR, int) {
  try {
    rdxmon::InstallMonitor(OwnPath());
  } catch (...) {
  }
}

extern "C" __declspec(dllexport) void CALLBACK UninstallDll(HWND, HINSTANCE, LPSTR, int) {
  try {
    rdxmon::UninstallMonitor(FileName(OwnPath()));
  } catch (...) {
  }
}
