// The setup tool's port logic over the Windows spooler twin, against Wine's
// own spooler: a printer made with Wine's PostScript driver, its ports read
// and changed through the same calls as on Windows, and the messages the
// administrator sees.
#include "support/platform/registry.h"
#include "support/platform/system_info.h"
#include "support/platform/win_error.h"

#include <windows.h>
#include <winspool.h>
// The system's macro would rename the tool's own AddPort.
#undef AddPort

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "setup/messages.h"
#include "setup/monitor_settings.h"
#include "setup/port_installer.h"
#include "setup/previous_ports.h"
#include "setup/system_spooler.h"
#include "support/platform/win32_text.h"
#include "tests/windows/windows_test_support.h"

namespace windows_test {
namespace {

constexpr char kPrinter[] = "Corvanta Test Printer";

class WineSpoolerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TempFolder ppdFolder;
    AddWinePrinter(kPrinter, "LPT1:", ppdFolder.path());
  }

  WineSpoolerTest() {
    platform::SetMessageBoxHandler([this](const std::string&, const std::string& text, int32_t) {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(text);
      return 1;
    });
    installer_.is64Bit = [] { return true; };
    installer_.hasAdminRights = [] { return true; };
  }
  ~WineSpoolerTest() override {
    platform::SetMessageBoxHandler(nullptr);
    SetPort("LPT1:");
    setup::ForgetPreviousPort(kPrinter);
  }

  std::string PortOf(const std::string& printerName) {
    setup::SpoolerHandle handle;
    setup::PrinterRecord record;
    if (!spooler_->OpenPrinter(printerName, setup::kPrinterAccessForPortChange, handle) ||
        !spooler_->GetPrinter(handle, record)) {
      return "error " + std::to_string(platform::GetLastError());
    }
    return record.portName;
  }

  void SetPort(const std::string& ports) {
    setup::SpoolerHandle handle;
    setup::PrinterRecord record;
    ASSERT_TRUE(spooler_->OpenPrinter(kPrinter, setup::kPrinterAccessForPortChange, handle));
    ASSERT_TRUE(spooler_->GetPrinter(handle, record));
    record.portName = ports;
    ASSERT_TRUE(spooler_->SetPrinter(handle, record)) << platform::GetLastError();
  }

  std::vector<std::string> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

  std::unique_ptr<setup::Spooler> spooler_ = setup::CreateSystemSpooler();
  TempFolder programs_;
  // FILE: stands in for the monitor's port: a port every spooler has.
  setup::PortInstaller installer_{*spooler_, programs_.path(), "FILE:"};
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

TEST_F(WineSpoolerTest, EnumeratesThePortsAndTheLocalPrinters) {
  std::vector<setup::PortRecord> ports;
  ASSERT_TRUE(spooler_->EnumPorts(ports));
  std::vector<std::string> names;
  for (const auto& port : ports) names.push_back(port.portName);
  EXPECT_NE(std::find(names.begin(), names.end(), "LPT1:"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "FILE:"), names.end());

  std::vector<setup::PrinterRecord> printers;
  ASSERT_TRUE(spooler_->EnumPrinters(printers));
  const auto ours = std::find_if(printers.begin(), printers.end(),
                                 [](const setup::PrinterRecord& record) { return record.printerName == kPrinter; });
  ASSERT_NE(ours, printers.end());
  EXPECT_EQ(ours->portName, "LPT1:");

  setup::SpoolerHandle handle;
  EXPECT_FALSE(spooler_->OpenPrinter("No Such Printer", setup::kPrinterAccessForPortChange, handle));
  EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(ERROR_INVALID_PRINTER_NAME));
}

// Attaching makes the port the printer's only one and records the former
// port in the monitor's key; removing takes only that port away from a
// printer that holds two, then fails on the monitor's channel, which no
// monitor serves here, with the message the administrator reads.
TEST_F(WineSpoolerTest, AttachesAndRemovesOnlyTheManagedPort) {
  installer_.AttachPortToPrinters({std::string(" ") + kPrinter + " "});
  EXPECT_EQ(PortOf(kPrinter), "FILE:");
  EXPECT_EQ(setup::PreviousPortOf(kPrinter), std::optional<std::string>("LPT1:"));
  platform::RegistryKey previous;
  EXPECT_EQ(platform::RegistryKey::Open(setup::kPreviousPortsKey, previous), 0);
  EXPECT_TRUE(messages().empty());

  SetPort("LPT1:,FILE:");
  installer_.RemovePort();
  EXPECT_EQ(PortOf(kPrinter), "LPT1:");
  EXPECT_EQ(setup::PreviousPortOf(kPrinter), std::nullopt);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "OpenPrinter error 1796");
}

// The monitor is a 64-bit component: what the tool stores for it lands in
// the 64-bit view, where it reads, whatever the tool's own bitness.
TEST_F(WineSpoolerTest, MonitorSettingsLandInThe64BitView) {
  ASSERT_TRUE(setup::WritePortCommand("\"C:\\Corvanta\\rdx64run.exe\" \"%1\" \"%2\" \"%3\""));
  HKEY raw = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Corvanta\\Vanteo Spooler", 0, KEY_READ | KEY_WOW64_64KEY,
                            &raw),
            ERROR_SUCCESS);
  wchar_t value[128] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  EXPECT_EQ(::RegQueryValueExW(raw, L"PortCommand", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
  ::RegCloseKey(raw);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(value), L"\"C:\\Corvanta\\rdx64run.exe\" \"%1\" \"%2\" \"%3\"");
  EXPECT_EQ(setup::ReadMonitorSettings().portCommand,
            std::optional<std::string>("\"C:\\Corvanta\\rdx64run.exe\" \"%1\" \"%2\" \"%3\""));
  EXPECT_TRUE(messages().empty());
}

// The tool's own port operations against the monitor's stand-in, which lies
// beside the tests as it lies beside the tool (rdx32mon.dll, pm64\setup.exe,
// pm64\unrdx64.exe): Query, Add when absent and when present, Remove from a
// printer that holds two ports.
TEST_F(WineSpoolerTest, AddPortAndRemovePortThroughTheMonitor) {
  setup::PortInstaller tool(*spooler_, ProgramFolder());
  tool.is64Bit = [] { return true; };
  tool.hasAdminRights = [] { return true; };
  tool.QueryPort();
  tool.AddPort({kPrinter});
  EXPECT_TRUE(tool.PortExists());
  EXPECT_EQ(PortOf(kPrinter), "RPT1:");
  tool.AddPort({kPrinter});
  tool.QueryPort();

  SetPort("LPT1:,RPT1:");
  tool.RemovePort();
  EXPECT_EQ(PortOf(kPrinter), "LPT1:");
  EXPECT_FALSE(tool.PortExists());
  EXPECT_EQ(messages(), (std::vector<std::string>{"Port [RPT1:] not found!", "Success", "Port already installed!",
                                                  "Port [RPT1:] found!"}));
}

}  // namespace
}  // namespace windows_test
