// Prints RAW jobs, as an application would: print_raw_job PRINTER TITLE FILE
// [TITLE FILE]... Several jobs are printed at once, each from a thread of
// its own (under Wine the spooler lives in the printing process, so two
// printing processes would number their jobs alike). Exit code 0 when the
// spooler took every job whole, else the last error.
#include <windows.h>
#include <winspool.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "support/platform/program_arguments.h"
#include "support/platform/win32_text.h"
#include "tests/windows/windows_test_support.h"

namespace {

DWORD PrintJob(const std::string& printerName, const std::string& title, const std::string& file) {
  const std::string data = windows_test::ReadFileText(file);
  std::wstring name = platform::Widen(printerName);
  std::wstring docName = platform::Widen(title);
  std::wstring datatype = L"RAW";
  HANDLE printer = nullptr;
  if (!::OpenPrinterW(name.data(), &printer, nullptr)) return ::GetLastError();
  DOC_INFO_1W doc{docName.data(), nullptr, datatype.data()};
  DWORD error = 0;
  if (::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
    error = ::GetLastError();
  } else {
    DWORD written = 0;
    if (!::WritePrinter(printer, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written) ||
        written != data.size()) {
      error = ::GetLastError();
    }
    if (!::EndDocPrinter(printer) && error == 0) error = ::GetLastError();
  }
  ::ClosePrinter(printer);
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  if (arguments.size() < 4 || arguments.size() % 2 != 0) return 87;
  std::atomic<DWORD> failure{0};
  std::vector<std::thread> jobs;
  for (std::size_t i = 2; i + 1 < arguments.size(); i += 2) {
    jobs.emplace_back([&, i] {
      if (const DWORD error = PrintJob(arguments[1], arguments[i], arguments[i + 1])) failure = error;
    });
  }
  for (auto& job : jobs) job.join();
  if (failure != 0) std::fprintf(stderr, "print_raw_job: error %lu\n", static_cast<unsigned long>(failure.load()));
  return static_cast<int>(failure.load());
}
