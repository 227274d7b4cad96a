// pm64\unrdx64.exe: removes the monitor, its ports and its library. Exit
// code: the Win32 result.
#include <windows.h>

#include "standins/monitor_win32/monitor_install_win32.h"

int main() {
  try {
    return static_cast<int>(rdxmon::UninstallMonitor(rdxmon::kLibraryName));
  } catch (...) {
    return static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
  }
}
