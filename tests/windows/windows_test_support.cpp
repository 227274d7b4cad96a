/*
 * Registers a Wine PostScript printer through the Windows spooler calls. The bundled PPD is copied
 * into the caller's folder first, then the driver is added, then the printer is added on that
 * driver. Each failing step fails the calling test.
 */
#include "tests/windows/windows_test_support.h"

#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include "support/platform/paths.h"
#include "support/platform/win32_text.h"

namespace windows_test {

std::string ProgramFolder() { return platform::ExecutableFolder(); }

void AddWinePrinter(const std::string& name, const std::string& port, const std::string& ppdFolder) {
  static constexpr wchar_t kDriver[] = L"Corvanta Test PS";
  // The driver's data file below points at this copy, not at the PPD beside the program.
  WriteFileText(ppdFolder + "/corvanta-test.ppd", ReadFileText(ProgramFolder() + "/corvanta-test.ppd"));
  wchar_t system[MAX_PATH] = {};
  ::GetSystemDirectoryW(system, MAX_PATH);
  // The same wineps.drv path serves as both driver file and config file.
  std::wstring driverFile = std::wstring(system) + L"\\wineps.drv";
  std::wstring data = platform::WidePath(ppdFolder + "/corvanta-test.ppd");
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<wchar_t*>(kDriver);
  driver.pDriverPath = driverFile.data();
  driver.pDataFile = data.data();
  driver.pConfigFile = driverFile.data();
  // ASSERT returns only from this helper, so the caller continues unless it checks for a fatal
  // failure.
  ASSERT_TRUE(::AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_FROM_DIRECTORY))
      << ::GetLastError();
  std::wstring printerName = platform::Widen(name);
  std::wstring portName = platform::Widen(port);
  std::wstring processor = L"WinPrint";
  std::wstring datatype = L"RAW";  // without it the printer is half-made and cannot be deleted
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName.data();
  info.pPortName = portName.data();
  info.pDriverName = const_cast<wchar_t*>(kDriver);
  info.pPrintProcessor = processor.data();
  info.pDatatype = datatype.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  // A null handle passes only when the printer already exists, so a second setup keeps the first
  // printer.
  if (printer == nullptr) {
    ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
  } else {
    ::ClosePrinter(printer);
  }
}

}  // namespace windows_test
