/*
 * PortJob carries a spooled job through Start, Write and End, in that order. Start finds the
 * printer name, picks the job folder from the monitor settings and creates a pending file there,
 * falling back to the default folder. Write appends data; on its first failure it discards
 * everything and keeps the error, so later Write and End calls fail with that same error. End
 * publishes the file under its job name, rereads the settings and starts the expanded port command
 * without waiting for it. Each failure path logs and returns false through Fail, so the spooler
 * keeps the job.
 */
#include "standins/monitor_win32/port_job_win32.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "standins/monitor/job_spool.h"
#include "standins/monitor/monitor_settings.h"
#include "standins/monitor/port_command.h"
#include "standins/monitor_win32/monitor_log_win32.h"
#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/process.h"
#include "support/platform/win32_text.h"
#include "support/platform/win_error.h"

namespace rdxmon {

namespace {

std::string ErrorText(uint32_t error) { return ", error " + std::to_string(error); }

// Whether `port` is one of the comma-separated ports of a printer.
bool HoldsPort(const std::wstring& ports, const std::wstring& port) {
  // Splits on commas, skips leading spaces and compares each item ordinally, ignoring case;
  // "LPT1:, RPT1:" with "rpt1:" matches the second item. The `<=` bound also checks the empty item
  // after a trailing comma.
  std::size_t start = 0;
  while (start <= ports.size()) {
    std::size_t end = ports.find(L',', start);
    if (end == std::wstring::npos) end = ports.size();
    std::size_t first = start;
    while (first < end && ports[first] == L' ') ++first;
    if (::CompareStringOrdinal(ports.c_str() + first, static_cast<int>(end - first), port.c_str(),
                               static_cast<int>(port.size()), TRUE) == CSTR_EQUAL) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The first local printer printing to `port`, for a spooler that does not
// name the printer to its monitor. Empty when there is none.
std::wstring PrinterOnPort(const std::wstring& port) {
  DWORD needed = 0, count = 0;
  ::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count)) return {};
  const auto* printers = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pPortName != nullptr && printers[i].pPrinterName != nullptr &&
        HoldsPort(printers[i].pPortName, port)) {
      return printers[i].pPrinterName;
    }
  }
  return {};
}

std::string DefaultMonitorFolder() {
  return platform::JoinPath(platform::CommonAppDataFolder(), "Corvanta/rdx64mon");
}

// The job file as the router's command line shows it on Windows.
std::string BackslashPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Sets both error slots: the spooler reads the Win32 one, and the platform helpers read their own.
bool Fail(uint32_t error) {
  platform::SetLastError(error);
  ::SetLastError(error);
  return false;
}

}  // namespace

bool PortJob::Start(const std::wstring& printer, unsigned long jobId, const std::wstring& title) {
  // Resets all job state so the same PortJob can take the next job; any unpublished file left over
  // is dropped.
  file_.Discard();
  started_ = false;
  writeError_ = 0;
  const std::string port = platform::Narrow(port_);
  printer_ = platform::Narrow(printer.empty() ? PrinterOnPort(port_) : printer);
  if (printer_.empty()) MonitorLog("No printer prints to port " + port + "; the job is spooled without a printer name");
  title_ = platform::Narrow(title);
  // Job id 0 becomes an empty id.
  jobId_ = jobId != 0 ? std::to_string(jobId) : std::string();

  MonitorSettings settings;
  const long read = ReadMonitorSettings(settings);
  if (read != 0) MonitorLog(std::string("The settings in ") + kMonitorKeyPath + " cannot be read" + ErrorText(read));
  folder_ = settings.firstTempDir;
  // An unset folder, whether it was never set or the settings could not be read, means the default
  // folder.
  if (folder_.empty()) {
    folder_ = DefaultMonitorFolder();
    MonitorLog(std::string(kFirstTempDirValue) + " is not set; the job goes to " + folder_);
  }
  if (!file_.Create(folder_)) {
    const uint32_t error = platform::GetLastError();
    const std::string fallback = DefaultMonitorFolder();
    bool created = false;
    try {
      // The fallback is tried only when it differs from the folder that failed; an exception
      // counts as not created. The error logged and returned is always the first folder's.
      created = folder_ != fallback && platform::ForceDirectories(fallback) && file_.Create(fallback);
    } catch (...) {
    }
    if (!created) {
      MonitorLog("Cannot create a job file in " + folder_ + ErrorText(error) + " for printer " + printer_ +
                 "; the print spooler keeps the job");
      return Fail(error);
    }
    MonitorLog("Cannot create a job file in " + folder_ + ErrorText(error) + "; the job goes to " + fallback);
    folder_ = fallback;
  }
  started_ = true;
  return true;
}

bool PortJob::Write(const void* data, unsigned long size, unsigned long& written) {
  written = 0;
  // Write before a successful Start fails with invalid handle.
  if (!started_) return Fail(platform::kErrorInvalidHandle);
  // After one write failure, every later Write repeats that error without touching the file.
  if (writeError_ != 0) return Fail(writeError_);
  if (!platform::WriteAll(file_.fd(), data, size)) {
    // Nothing of a partial job may remain: the spooler is told and keeps it.
    writeError_ = platform::GetLastError();
    file_.Discard();
    MonitorLog("Cannot write the job for printer " + printer_ + " in " + folder_ + ErrorText(writeError_) +
               "; nothing was left there and the print spooler keeps the job");
    return Fail(writeError_);
  }
  // `written` is either the whole size or 0, never a partial count.
  written = size;
  return true;
}

bool PortJob::End() {
  if (!started_) return Fail(platform::kErrorInvalidHandle);
  // Cleared before the error check, so a second End always fails with invalid handle.
  started_ = false;
  if (writeError_ != 0) return Fail(writeError_);
  std::string jobPath;
  if (!PublishJobFile(file_, folder_, jobId_, jobPath)) {
    const uint32_t error = platform::GetLastError();
    MonitorLog("Cannot write the job file for printer " + printer_ + " in " + folder_ + ErrorText(error) +
               "; the print spooler keeps the job");
    return Fail(error);
  }
  // Read again: the setup tool may have changed it while the job printed.
  MonitorSettings settings;
  // Its result is ignored here; Start already logged an unreadable setting.
  ReadMonitorSettings(settings);
  const std::vector<std::string> command =
      settings.portCommand.empty() ? std::vector<std::string>{}
                                   : ExpandPortCommand(settings.portCommand, BackslashPath(jobPath), printer_,
                                                       title_);
  if (command.empty()) {
    MonitorLog(std::string(kPortCommandValue) + " is not set or names no program; the job for printer " + printer_ +
               " is kept in " + jobPath);
    // Still success: the spooler's job is finished and the published file stays for later
    // handling.
    return true;
  }
  // `false` starts the router without waiting for it; a start failure is logged but End still
  // returns true.
  if (!platform::StartProcess(command, false)) {
    MonitorLog("Cannot start " + command.front() + ErrorText(platform::GetLastError()) + "; the job for printer " +
               printer_ + " is kept in " + jobPath);
  }
  return true;
}

}  // namespace rdxmon
