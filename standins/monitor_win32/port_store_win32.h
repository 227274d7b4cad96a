#pragma once
// The monitor's ports, kept where the spooler looks for them: one key per
// port below the monitor's own key (Monitors\Redirected Port\Ports\<port>).
#include <string>
#include <vector>

namespace rdxmon {

inline constexpr wchar_t kMonitorName[] = L"Redirected Port";
inline constexpr wchar_t kDefaultPort[] = L"RPT1:";

// Win32 results (0 on success). A port name must be 1 to 63 characters
// without '\' or ','.
long AddMonitorPort(const std::wstring& port);
long DeleteMonitorPort(const std::wstring& port);
bool PortExists(const std::wstring& port);
// The ports in the registry's order; none when the key is missing.
std::vector<std::wstring> ListPorts();
bool ValidPortName(const std::wstring& port);
// Removes the monitor's key with its ports.
long DeleteMonitorKey();

}  // namespace rdxmon
