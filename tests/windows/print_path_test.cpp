// The print path under Wine, end to end: the "Redirected Port" monitor
// installed, a printer on RPT1:, the settings stored as the setup tool
// stores them, and RAW jobs printed by a separate program. The monitor
// spools each job and starts rdx64run.exe, which sends it through
// qtlapi.dll to the spooler stand-in that with_standin.sh started.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "setup/monitor_settings.h"
#include "support/platform/child_process.h"
#include "support/platform/win32_text.h"
#include "support/router_settings.h"
#include "tests/windows/windows_test_support.h"

namespace windows_test {
namespace {

constexpr char kPrinter[] = "Corvanta Print Path";
constexpr char kLogName[] = "rdx6420250314.txt";

// Runs a program of bin/ (or of the system) and waits for it; its exit code.
uint32_t RunProgram(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env) {
  platform::ChildProcessOptions options;
  options.environment = env;
  platform::ChildProcess child;
  uint32_t exitCode = 99;
  EXPECT_TRUE(child.Start(argv, options)) << argv[0];
  EXPECT_TRUE(child.Wait(120000, &exitCode)) << argv[0] << " did not end within two minutes";
  return exitCode;
}

std::string ShortPath(const std::string& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = ::GetShortPathNameW(platform::WidePath(path).c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? platform::Narrow(buffer) : platform::Narrow(platform::WidePath(path));
}

// How the monitor gets installed and removed: through its rundll32 entries
// as the setup tool runs them on 32-bit Windows. The setup tool's own
// "Add port" and "Remove port" join this list once it is built for Windows.
struct MonitorInstaller {
  const char* name;
  std::function<void()> install;
  std::function<void()> uninstall;
};

const MonitorInstaller kRundll32{
    "Rundll32",
    [] {
      const std::string dll = ShortPath(ProgramFolder() + "/rdx32mon.dll");
      RunProgram({"rundll32.exe", dll + ",InstallDll", dll}, {});
    },
    [] { RunProgram({"rundll32.exe", ShortPath(ProgramFolder() + "/rdx32mon.dll") + ",UninstallDll"}, {}); }};

class PrintPath : public ::testing::TestWithParam<MonitorInstaller> {
 protected:
  // The monitor and the printer are set up once per installer: the first
  // test of an installer installs, the suite's end removes.
  static void TearDownTestSuite() {
    if (installed_ == nullptr) return;
    DeletePrinterNamed(kPrinter);
    installed_->uninstall();
    installed_ = nullptr;
  }

  static void DeletePrinterNamed(const std::string& name) {
    HANDLE printer = nullptr;
    std::wstring wide = platform::Widen(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (::OpenPrinterW(wide.data(), &printer, &defaults)) {
      ::DeletePrinter(printer);
      ::ClosePrinter(printer);
    }
  }

  void SetUp() override {
    if (installed_ == &GetParam()) return;
    TearDownTestSuite();
    GetParam().install();
    static TempFolder ppdFolder;
    ASSERT_NO_FATAL_FAILURE(AddWinePrinter(kPrinter, "RPT1:", ppdFolder.path()));
    installed_ = &GetParam();
  }

  static inline const MonitorInstaller* installed_ = nullptr;

  PrintPath()
      : root_(folder_ / "root"), stampline_(root_ + "/var/lib/Corvanta/Stampline"), rootEnv_("CORVANTA_ROOT", root_) {
    fs::create_directories(root_ + "/etc/corvanta");
    fs::create_directories(stampline_);
    std::string monitorDir;
    EXPECT_TRUE(setup::ResetMonitorDirectory(monitorDir));
    monitorDir_ = platform::Narrow(platform::WidePath(monitorDir));  // as the monitor names its jobs
    EXPECT_TRUE(setup::WritePortCommand("\"" + platform::Narrow(platform::WidePath(ProgramFolder())) +
                                        "\\rdx64run.exe\" \"%1\" \"%2\" \"%3\""));
    port_ = std::getenv("CORVANTA_TEST_STANDIN_PORT") ? std::getenv("CORVANTA_TEST_STANDIN_PORT") : "";
    received_ = std::getenv("CORVANTA_TEST_STANDIN_OUT") ? std::getenv("CORVANTA_TEST_STANDIN_OUT") : "";
  }
  ~PrintPath() override { WriteKeepFailedSends(false); }

  // Prints each (title, content) as a RAW job, all at once, from a process
  // of their own; its exit code.
  uint32_t Print(const std::vector<std::pair<std::string, std::string>>& jobs) {
    std::vector<std::string> argv = {ProgramFolder() + "/print_raw_job.exe", kPrinter};
    for (const auto& [title, content] : jobs) {
      const std::string file = folder_ / (title + ".data");
      WriteFileText(file, content);
      argv.insert(argv.end(), {title, file});
    }
    return RunProgram(argv,
                      {{"CORVANTA_ROOT", root_},
                       {"CORVANTA_TEST_LOCAL_TIME", "2025-03-14 10:20:30.000"},
                       {"CORVANTA_TEST_TICK_COUNT", "4242"}});
  }

  // The router runs on after the monitor returned: waits (bounded) until
  // its log holds `lines` lines and the monitor folder is empty again.
  std::vector<std::string> AwaitRouter(std::size_t lines) {
    std::vector<std::string> log;
    for (int i = 0; i < 600; ++i) {
      log = LogLines();
      if (log.size() >= lines && ListFolder(monitorDir_).empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return log;
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = ReadFileText(stampline_ + "/" + kLogName);
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start + 20, end - start - 20));  // past "2025-03-14 10:20:30 "
    }
    return lines;
  }

  void WriteTable(const std::string& text) { WriteFileText(root_ + "/etc/corvanta/kvp64exe.dat", text); }

  TempFolder folder_;
  std::string root_, stampline_;
  ScopedEnv rootEnv_;
  std::string monitorDir_, port_, received_;
};

TEST_P(PrintPath, AJobReachesTheBackEndAndItsCopyFolder) {
  ASSERT_FALSE(port_.empty()) << "run through with_standin.sh";
  const std::string copies = folder_ / "copies";
  WriteTable(std::string(kPrinter) + "\t127.0.0.1\t" + port_ + "\t10\r\n" + kPrinter + "\tlocalcopy.invalid\t" +
             copies + "\t\r\n");
  std::string content = "%!PS raw job\r\n";
  for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>((i * 31) & 0xFF));

  EXPECT_EQ(Print({{"Invoice 42", content}}), 0u);
  const std::vector<std::string> log = AwaitRouter(1);

  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("Sent " + monitorDir_, 0), 0u) << log[0];
  EXPECT_NE(log[0].find(" to 127.0.0.1:" + port_ + " for " + kPrinter + ", ret=-13"), std::string::npos) << log[0];
  EXPECT_TRUE(ReadFileText(received_ + "/000001.body") == content);
  EXPECT_NE(ReadFileText(received_ + "/000001.header").find(std::string("id=") + kPrinter + "\n"), std::string::npos);
  EXPECT_EQ(ListFolder(copies), std::vector<std::string>{"4242.1.prn"});
  EXPECT_TRUE(ReadFileText(copies + "/4242.1.prn") == content);
  EXPECT_EQ(ListFolder(monitorDir_), std::vector<std::string>{});
}

TEST_P(PrintPath, AJobForABackEndThatIsDownIsKeptForAResend) {
  ASSERT_EQ(WriteKeepFailedSends(true), 0);
  WriteTable(std::string(kPrinter) + "\t127.0.0.1\t1\t5\r\n");

  EXPECT_EQ(Print({{"Labels", "label job"}}), 0u);
  const std::vector<std::string> log = AwaitRouter(2);

  ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find(std::string(" to 127.0.0.1:1 for ") + kPrinter + ", ret=210061"), std::string::npos);
  EXPECT_EQ(log[1].rfind("Kept " + monitorDir_, 0), 0u) << log[1];
  const std::vector<std::string> held = ListFolder(stampline_ + "/held");
  ASSERT_EQ(held.size(), 2u) << ::testing::PrintToString(held);  // the job and its list of sends
  EXPECT_EQ(ListFolder(monitorDir_), std::vector<std::string>{});
}

TEST_P(PrintPath, TwoJobsPrintedAtOnceBothArrive) {
  ASSERT_FALSE(port_.empty()) << "run through with_standin.sh";
  WriteTable(std::string(kPrinter) + "\t127.0.0.1\t" + port_ + "\t10\r\n");
  const std::size_t before = ListFolder(received_).size();

  EXPECT_EQ(Print({{"first", std::string(50000, 'a')}, {"second", std::string(40000, 'b')}}), 0u);
  const std::vector<std::string> log = AwaitRouter(2);

  EXPECT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  std::multiset<std::string> bodies;
  for (const auto& name : ListFolder(received_)) {
    if (name.size() > 5 && name.substr(name.size() - 5) == ".body") bodies.insert(ReadFileText(received_ + "/" + name));
  }
  EXPECT_EQ(ListFolder(received_).size() - before, 4u);  // a header and a body each
  EXPECT_EQ(bodies.count(std::string(50000, 'a')), 1u);
  EXPECT_EQ(bodies.count(std::string(40000, 'b')), 1u);
  EXPECT_EQ(ListFolder(monitorDir_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Installers, PrintPath, ::testing::Values(kRundll32),
                         [](const ::testing::TestParamInfo<MonitorInstaller>& info) { return info.param.name; });

}  // namespace
}  // namespace windows_test
