/*
 * Installs and removes a named printer port together with its port monitor, and moves printers
 * onto and off that port through a Spooler. AddPort checks the spooler's port list first. On
 * 64-bit it then runs the pm64/setup installer and sends AddPort over the monitor channel; on
 * 32-bit it runs the monitor library's InstallDll through rundll32. Attaching records each
 * printer's former port before switching it, and RemovePort moves printers off the port, restoring
 * that record, and uninstalls only when none is left on it. Errors are shown to the user in
 * message boxes rather than returned.
 */
#include "setup/port_installer.h"

#include <cstdint>
#include <optional>

#include "setup/messages.h"
#include "setup/port_list.h"
#include "setup/previous_ports.h"
#include "support/platform/case_fold.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/process.h"
#include "support/platform/win_error.h"
#include "support/system_helpers.h"

namespace setup {

namespace {

// This is the longest short path accepted; a result of this length or more is refused.
constexpr std::size_t kMaxPath = 260;

// Blanks and control characters removed at both ends.
std::string Trim(const std::string& text) {
  // Example: two spaces, then "HP 1", then a tab, gives "HP 1". The unsigned cast keeps bytes of
  // 0x80 and above, so UTF-8 text is not cut.
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// The 64-bit and admin checks are held as callables and run at each use, not once here.
PortInstaller::PortInstaller(Spooler& spooler, std::string programFolder, std::string portName)
    : is64Bit(Is64BitWindows),
      hasAdminRights(HasAdminRights),
      spooler_(spooler),
      programFolder_(std::move(programFolder)),
      portName_(std::move(portName)) {}

std::string PortInstaller::MonitorLibraryPath() const { return platform::JoinPath(programFolder_, "rdx32mon.dll"); }

// Returns false only when the process could not be run. Whatever it wrote as errors is trimmed
// into reason, and true is returned even then.
bool PortInstaller::RunInstaller(const std::string& path, std::string* reason) {
  std::string errorText;
  if (!platform::RunProcessKeepingErrors({path}, errorText)) return false;
  if (reason != nullptr) *reason = Trim(errorText);
  return true;
}

bool PortInstaller::ShortMonitorLibraryPath(std::string& shortPath) const {
  const std::string dll = MonitorLibraryPath();
  if (!platform::FileExists(dll)) {
    ShowWarningBox("Could not find file " + dll);
    return false;
  }
  // The rundll32 command lines built from this path are unquoted, so the short form, which has no
  // spaces, keeps the path a single argument.
  if (!platform::GetShortPathName(dll, shortPath) || shortPath.size() >= kMaxPath) {
    ShowWarningBox("GetShortPathNameA failed!");
    return false;
  }
  return true;
}

bool PortInstaller::SendPortCommand(const std::string& command, const std::string& installerReason) {
  // The monitor's own refusal is often only the effect; what the installer
  // said (no rights, no backend folder) is the cause, on the next line.
  const auto tell = [&](const std::string& text) {
    ShowPlainMessage(installerReason.empty() ? text : text + "\n" + installerReason);
  };
  SpoolerHandle channel;
  if (!spooler_.OpenPrinter(kMonitorChannelName, kServerAccessAdminister, channel)) {
    tell(WithLastError("OpenPrinter error "));
    return false;
  }
  bool failed = false;
  uint32_t status = 0;
  // The port name is encoded by PortNameForChannel. The channel is closed even after XcvData
  // fails, so each error is shown separately.
  if (!spooler_.XcvData(channel, command, PortNameForChannel(portName_), status)) {
    failed = true;
    tell(WithLastError("XcvData error "));
  }
  if (!channel.Close()) {
    failed = true;
    tell(WithLastError("ClosePrinter error "));
  }
  return !failed;
}

bool PortInstaller::PortExists() {
  std::vector<PortRecord> ports;
  // A listing failure is shown and counted as no port, so AddPort would go on to install.
  if (!spooler_.EnumPorts(ports)) {
    ShowPlainMessage(WithLastError("EnumPorts() error "));
    return false;
  }
  for (const auto& port : ports) {
    if (SameTextUtf8(port.portName, portName_)) return true;
  }
  return false;
}

void PortInstaller::QueryPort() {
  if (PortExists()) {
    ShowWarningBox("Port [" + portName_ + "] found!");
  } else {
    ShowWarningBox("Port [" + portName_ + "] not found!");
  }
}

void PortInstaller::AddPort(const std::vector<std::string>& gridPrinters) {
  if (PortExists()) {
    ShowWarningBox("Port already installed!");
    AttachPortToPrinters(gridPrinters);
    return;
  }
  // Only this 64-bit path and the existing-port case above receive the printer list.
  if (is64Bit()) {
    InstallPort64(gridPrinters);
  } else {
    InstallPort32();
  }
}

void PortInstaller::InstallPort32() {
  if (!hasAdminRights()) {
    ShowWarningBox("Only the Administrator can run this option!");
    return;
  }
  std::string shortPath;
  if (!ShortMonitorLibraryPath(shortPath)) return;
  const std::string commandLine = "rundll32.exe " + shortPath + ",InstallDll " + shortPath;
  if (!platform::StartProcessFromCommandLine(commandLine, true)) {
    ShowWarningBox(WithLastError("CreateProcessA " + commandLine + " error "));
  }
}

void PortInstaller::InstallPort64(const std::vector<std::string>& gridPrinters) {
  std::string installerReason;
  // The installer's error text, kept even when it runs, is appended to any channel error as its
  // likely cause.
  if (!RunInstaller(platform::JoinPath(programFolder_, "pm64/setup"), &installerReason)) {
    ShowWarningBox(WithLastError("CreateProcess() error "));
    return;
  }
  if (!SendPortCommand("AddPort", installerReason)) return;
  ShowPlainMessage("Success");
  AttachPortToPrinters(gridPrinters);
}

void PortInstaller::AttachPortToPrinters(const std::vector<std::string>& gridPrinters) {
  // Nothing is attached when the port did not appear, for example after a failed install.
  if (!PortExists()) return;
  for (const auto& cell : gridPrinters) {
    const std::string name = Trim(cell);
    if (name.empty()) continue;
    SpoolerHandle printer;
    if (!spooler_.OpenPrinter(name, kPrinterAccessForPortChange, printer)) {
      ShowPlainMessage(WithLastError("OpenPrinter() error "));
      continue;
    }
    PrinterRecord record;
    if (!spooler_.GetPrinter(printer, record)) {
      ShowPlainMessage(WithLastError("GetPrinter() error "));
      continue;
    }
    // Printers already on the port are skipped, so their recorded former port is never overwritten
    // with this port itself.
    if (SameTextUtf8(record.portName, portName_)) continue;
    // Removing the port gives the printer back what it printed to; a printer
    // whose address could not be kept stays where it is.
    const long recorded = RecordPreviousPort(record.printerName, record.portName);
    if (recorded != 0) {
      ShowPlainMessage("Could not record the port of " + record.printerName + ", error " + std::to_string(recorded));
      continue;
    }
    // The printer is switched only once its former port is recorded.
    record.portName = portName_;
    if (!spooler_.SetPrinter(printer, record)) ShowPlainMessage(WithLastError("SetPrinter() error "));
  }
}

void PortInstaller::RemovePort() {
  // A printer the spooler would not move (say, its former device needs a
  // backend that is not installed) still prints to the port; without the
  // monitor its next job would find nothing there.
  std::vector<std::string> stillOnPort;
  std::vector<PrinterRecord> printers;
  // If the printer listing fails, no printer is checked and the uninstall below still runs.
  if (spooler_.EnumPrinters(printers)) {
    for (auto& record : printers) {
      // Only the first matching entry is dropped. Example: a list of P1 and this port becomes just
      // P1, which is written back through JoinPortList.
      std::vector<std::string> ports = SplitPortList(record.portName);
      bool found = false;
      for (auto it = ports.begin(); it != ports.end(); ++it) {
        if (SameTextUtf8(*it, portName_)) {
          ports.erase(it);
          found = true;
          break;
        }
      }
      if (!found) continue;
      // A printer with no port left goes back to what it printed to before
      // it was attached, or to LPT1: when that was never recorded.
      std::optional<std::string> previous;
      if (ports.empty()) previous = PreviousPortOf(record.printerName);
      record.portName = !ports.empty() ? JoinPortList(ports) : previous ? *previous : std::string("LPT1:");
      SpoolerHandle printer;
      if (!spooler_.OpenPrinter(record.printerName, kPrinterAccessForPortChange, printer)) {
        ShowWarningBox(WithLastError("OpenPrinter() error "));
        stillOnPort.push_back(record.printerName);
        continue;
      }
      if (!spooler_.SetPrinter(printer, record)) {
        ShowWarningBox(WithLastError("SetPrinter() error "));
        stillOnPort.push_back(record.printerName);
        continue;
      }
      // The record is dropped only after the move succeeded, so a printer left behind keeps it for
      // the next attempt.
      ForgetPreviousPort(record.printerName);
    }
  }
  if (!stillOnPort.empty()) {
    std::string names;
    for (const std::string& name : stillOnPort) names += (names.empty() ? "" : ", ") + name;
    ShowWarningBox("Port " + portName_ + " and its monitor are kept: still used by " + names +
                   ". Give these printers another port, then remove the port again.");
    return;
  }
  // This is reached only when every printer found using the port was moved.
  if (is64Bit()) {
    UninstallPort64();
  } else {
    UninstallPort32();
  }
}

void PortInstaller::UninstallPort32() {
  std::string shortPath;
  if (!ShortMonitorLibraryPath(shortPath)) return;
  // Unlike the install command, UninstallDll gets no path argument.
  const std::string commandLine = "rundll32.exe " + shortPath + ",UninstallDll";
  if (!platform::StartProcessFromCommandLine(commandLine, true)) {
    ShowWarningBox(WithLastError("CreateProcess " + commandLine + " error "));
  }
}

void PortInstaller::UninstallPort64() {
  // The port is deleted before the uninstaller runs; if deletion fails, the uninstaller is not
  // started.
  if (!SendPortCommand("DeletePort")) return;
  if (!RunInstaller(platform::JoinPath(programFolder_, "pm64/unrdx64"), nullptr)) {
    ShowWarningBox(WithLastError("CreateProcess() error "));
  }
}

}  // namespace setup
