#include <windows.h>
#include <shellapi.h>

#include "support/platform/desktop.h"
#include "support/platform/win32_text.h"
#include "support/platform/win_error.h"

namespace platform {

// The shell answers at once whether it found a program for the target.
bool OpenWithDesktop(const std::string& target, std::string* failure) {
  // A web address keeps its slashes; a file path gets the system's own.
  const std::wstring wide = target.find("://") != std::string::npos ? Widen(target) : WidePath(target);
  const auto result =
      reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return true;
  // Values up to 32 are the shell's own error numbers; the thread's last
  // error says more where it is set.
  const DWORD error = ::GetLastError();
  SetLastError(error != 0 ? error : static_cast<uint32_t>(result));
  if (failure != nullptr) *failure = "ShellExecute error " + std::to_string(GetLastError());
  return false;
}

std::string PrintersFolderCommandLine() { return "control printers"; }

}  // namespace platform
