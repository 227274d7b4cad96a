// The CUPS spooler against a private, real CUPS scheduler.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "setup/messages.h"
#include "setup/monitor_ports.h"
#include "setup/port_installer.h"
#include "setup/previous_ports.h"
#include "setup/spooler_cups.h"
#include "setup_test_support.h"
#include "support/platform/win_error.h"
#include "tests/common/private_cupsd.h"

namespace {

using setup_test::ScopedEnv;
using Texts = std::vector<std::string>;

// The scheduler's backend folder holds only what the test puts there, plus
// the parallel backend that "LPT1:" needs and the socket backend of a
// network printer; queues may print to "file:".
corvanta_test::PrivateCupsdOptions SchedulerOptions() {
  corvanta_test::PrivateCupsdOptions options;
  options.keepOnlyBackends = {"parallel", "socket"};
  options.fileDevice = true;
  return options;
}

// Each test gets its own scheduler in a fresh temporary folder. SetUp points both environment
// variables at it before the spooler under test is created.
class CupsSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // GTEST_SKIP returns from SetUp at once, so a host without a usable scheduler skips every test
    // instead of failing it, and server_ stays null.
    if (!cupsd_.Start(error)) GTEST_SKIP() << "no private CUPS scheduler here: " << error;
    server_ = std::make_unique<ScopedEnv>("CUPS_SERVER", cupsd_.socketPath());
    backendDir_ = std::make_unique<ScopedEnv>("CORVANTA_CUPS_BACKEND_DIR", cupsd_.backendFolder());
    spooler_ = setup::CreateCupsSpooler();
  }
  void TearDown() override {
    // server_ is set only once the scheduler started, so a skipped test prints no log. A failed
    // one dumps the scheduler's error log to explain the failure.
    if (HasFailure() && server_) std::cerr << "cupsd error log:\n" << cupsd_.errorLog() << "\n";
  }

  void AddQueue(const std::string& name, const std::string& uri) {
    // lpadmin -p NAME -E -v URI creates or updates the queue, enables it and sets its device URI.
    // ASSERT inside this void helper only leaves the helper, so callers keep running after a
    // failed lpadmin.
    ASSERT_EQ(cupsd_.RunTool({"lpadmin", "-p", name, "-E", "-v", uri}), 0) << cupsd_.errorLog();
  }
  // The monitor's backend, as its installer would put it.
  void InstallBackend() {
    // The recording program is named rdxport, the scheme of the monitor's URIs. Until it exists,
    // the monitor's ports are not listed and its channel cannot be opened.
    setup_test::WriteRecordingProgram(cupsd_.backendFolder() + "/rdxport", root_ / "backend.log");
  }
  // The device URI lpstat reports for `printer` ("" when none).
  std::string DeviceUriOf(const std::string& printer) const {
    std::string out;
    // A nonzero exit from lpstat, as for an unknown queue, yields an empty string.
    if (cupsd_.RunTool({"lpstat", "-v", printer}, &out) != 0) return {};
    // "device for NAME: URI"
    const std::string marker = "device for " + printer + ": ";
    // For the output "device for Invoices: rdxport:/RPT1:\n", the marker is found at 0, and the
    // text after its 21 characters up to the newline gives "rdxport:/RPT1:". Without a newline the
    // rest of the output is taken. The match is case-sensitive.
    const auto at = out.find(marker);
    if (at == std::string::npos) return {};
    const auto end = out.find('\n', at);
    return out.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
  }
  std::vector<std::string> PortNames() {
    std::vector<setup::PortRecord> ports;
    // EXPECT rather than ASSERT, so a failed enumeration is recorded but the helper still returns
    // whatever names came back.
    EXPECT_TRUE(spooler_->EnumPorts(ports));
    std::vector<std::string> names;
    for (const auto& port : ports) names.push_back(port.portName);
    return names;
  }

  setup_test::PrivateRoot root_;
  setup_test::MessageRecorder messages_;
  setup_test::TempFolder cupsdFolder_;
  // cupsdFolder_ is declared before cupsd_ because members are built in declaration order, and
  // this initializer reads cupsdFolder_.path().
  corvanta_test::PrivateCupsd cupsd_{cupsdFolder_.path(), SchedulerOptions()};
  std::unique_ptr<ScopedEnv> server_;
  std::unique_ptr<ScopedEnv> backendDir_;
  std::unique_ptr<setup::Spooler> spooler_;
};

TEST_F(CupsSpoolerTest, ListsTheQueuesWithTheirPorts) {
  // The vector starts with one default record, so the empty check proves EnumPrinters replaces the
  // contents rather than appending.
  std::vector<setup::PrinterRecord> printers{setup::PrinterRecord{}};
  ASSERT_TRUE(spooler_->EnumPrinters(printers));
  EXPECT_TRUE(printers.empty()) << "a scheduler without queues has no printers";

  InstallBackend();
  // URIs map to port names: "rdxport:/RPT1:" becomes "RPT1:", "parallel:/dev/lp0" becomes "LPT1:",
  // and any other URI is reported unchanged as the port.
  AddQueue("Invoices", "rdxport:/RPT1:");
  AddQueue("Labels", "parallel:/dev/lp0");
  AddQueue("Null", "file:///dev/null");
  ASSERT_TRUE(spooler_->EnumPrinters(printers));
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& printer : printers) found.emplace_back(printer.printerName, printer.portName);
  // Sorted because the test does not rely on the order in which the scheduler lists queues.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"Invoices", "RPT1:"}, {"Labels", "LPT1:"}, {"Null", "file:///dev/null"}}));
}

TEST_F(CupsSpoolerTest, OpensGetsAndSetsAPrintersPort) {
  InstallBackend();
  AddQueue("Invoices", "file:///dev/null");
  setup::SpoolerHandle missing;
  EXPECT_FALSE(spooler_->OpenPrinter("NoSuchQueue", setup::kPrinterAccessForPortChange, missing));
  EXPECT_EQ(platform::GetLastError(), setup::kErrorInvalidPrinterName);

  setup::SpoolerHandle printer;
  // The lowercase name opens queue "Invoices": lookup ignores case, while GetPrinter returns the
  // scheduler's own spelling.
  ASSERT_TRUE(spooler_->OpenPrinter("invoices", setup::kPrinterAccessForPortChange, printer));
  setup::PrinterRecord record;
  ASSERT_TRUE(spooler_->GetPrinter(printer, record));
  EXPECT_EQ(record.printerName, "Invoices");
  EXPECT_EQ(record.portName, "file:///dev/null");

  // SetPrinter runs the port-to-URI mapping the other way, so "RPT1:" becomes "rdxport:/RPT1:" and
  // "LPT1:" becomes "parallel:/dev/lp0".
  record.portName = "RPT1:";
  ASSERT_TRUE(spooler_->SetPrinter(printer, record));
  EXPECT_EQ(DeviceUriOf("Invoices"), "rdxport:/RPT1:");
  record.portName = "LPT1:";
  ASSERT_TRUE(spooler_->SetPrinter(printer, record));
  EXPECT_EQ(DeviceUriOf("Invoices"), "parallel:/dev/lp0");

  // A comma-separated list names two devices, and a URI whose scheme has no backend cannot be
  // served. Both are refused with the invalid-parameter error.
  record.portName = "LPT1:,RPT1:";
  EXPECT_FALSE(spooler_->SetPrinter(printer, record)) << "a queue has one device";
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  record.portName = "nobackend:/x";
  EXPECT_FALSE(spooler_->SetPrinter(printer, record));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  // Neither refusal touched the queue; it keeps the device set last.
  EXPECT_EQ(DeviceUriOf("Invoices"), "parallel:/dev/lp0");
  EXPECT_TRUE(printer.Close());
}

TEST_F(CupsSpoolerTest, TheMonitorChannelNeedsTheBackend) {
  setup::SpoolerHandle channel;
  EXPECT_FALSE(spooler_->OpenPrinter(setup::kMonitorChannelName, setup::kServerAccessAdminister, channel));
  EXPECT_EQ(platform::GetLastError(), setup::kErrorInvalidPrinterName);
  // Adding the port succeeds even before the backend exists; the listing below still shows only
  // LPT1:.
  ASSERT_EQ(setup::AddMonitorPort("RPT1:"), 0);
  EXPECT_EQ(PortNames(), Texts{"LPT1:"}) << "without its backend the monitor has no ports";

  InstallBackend();
  EXPECT_EQ(PortNames(), (Texts{"LPT1:", "RPT1:"}));
  ASSERT_TRUE(spooler_->OpenPrinter(setup::kMonitorChannelName, setup::kServerAccessAdminister, channel));
  // Starts at 99 so the check below proves XcvData wrote the status.
  uint32_t status = 99;
  ASSERT_TRUE(spooler_->XcvData(channel, "AddPort", setup::PortNameForChannel("RPT2:"), status));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(PortNames(), (Texts{"LPT1:", "RPT1:", "RPT2:"}));
  // Deleting "rpt1:" removes RPT1:, so port names match regardless of case. The repeat call itself
  // returns true and reports the missing port only through status, whereas an unknown command
  // fails the call.
  ASSERT_TRUE(spooler_->XcvData(channel, "DeletePort", setup::PortNameForChannel("rpt1:"), status));
  EXPECT_EQ(status, 0u);
  ASSERT_TRUE(spooler_->XcvData(channel, "DeletePort", setup::PortNameForChannel("RPT1:"), status));
  EXPECT_EQ(status, setup::kErrorUnknownPort);
  EXPECT_FALSE(spooler_->XcvData(channel, "Frobnicate", setup::PortNameForChannel("RPT2:"), status));
  EXPECT_EQ(PortNames(), (Texts{"LPT1:", "RPT2:"}));
  EXPECT_TRUE(channel.Close());
}

TEST_F(CupsSpoolerTest, AnUnreachableSchedulerIsReported) {
  // The spooler was created in SetUp with the working address, yet both calls fail here, so the
  // server address is read per call. The local ScopedEnv changes the variable only within this
  // test.
  ScopedEnv nowhere("CUPS_SERVER", root_ / "no-such.sock");
  std::vector<setup::PrinterRecord> printers;
  EXPECT_FALSE(spooler_->EnumPrinters(printers));
  EXPECT_EQ(platform::GetLastError(), setup::kErrorServerUnavailable);
  setup::SpoolerHandle printer;
  EXPECT_FALSE(spooler_->OpenPrinter("Invoices", setup::kPrinterAccessForPortChange, printer));
  EXPECT_EQ(platform::GetLastError(), setup::kErrorServerUnavailable);
}

// Installers that put the monitor's backend into the private scheduler and
// take it out again, as pm64/setup and pm64/unrdx64 do.
void WriteInstallers(const setup_test::FakeProgramFolder& programs, const setup_test::PrivateRoot& root) {
  // The file the installer copies is a shell script that just exits 0.
  setup_test::WriteFileText(root / "rdxport", "#!/bin/sh\nexit 0\n");
  // $CORVANTA_CUPS_BACKEND_DIR is the scheduler's backend folder, set in SetUp. chmod 755 makes
  // the copy executable, and both programs record their runs in programs.log().
  setup_test::WriteRecordingProgram(programs / "pm64/setup", programs.log(),
                                    "cp '" + (root / "rdxport") + "' \"$CORVANTA_CUPS_BACKEND_DIR/rdxport\" && "
                                    "chmod 755 \"$CORVANTA_CUPS_BACKEND_DIR/rdxport\"");
  setup_test::WriteRecordingProgram(programs / "pm64/unrdx64", programs.log(),
                                    "rm -f \"$CORVANTA_CUPS_BACKEND_DIR/rdxport\"");
}

// The whole round: install monitor and port, attach the table's printers,
// then remove it all again, with installers that put the backend in place.
// Each queue gets back the device it printed to before; one attached by
// other means (no record) falls back to the first parallel port.
TEST_F(CupsSpoolerTest, InstallsAttachesAndRemovesThroughCups) {
  setup_test::FakeProgramFolder programs;
  const std::string backend = cupsd_.backendFolder() + "/rdxport";
  WriteInstallers(programs, root_);
  AddQueue("Invoices", "socket://192.0.2.7:9100");
  AddQueue("Labels", "file:///dev/null");
  AddQueue("Other", "file:///dev/null");

  setup::PortInstaller installer(*spooler_, programs.path());
  // Forced true so the choice of installer does not depend on the host; the programs written above
  // are the pm64 ones.
  installer.is64Bit = [] { return true; };
  // ANYPRINTER is not a queue: after "Success" it yields an OpenPrinter message, while the two
  // real queues are still attached.
  installer.AddPort({"Invoices", "Labels", "ANYPRINTER"});
  EXPECT_EQ(messages_.texts(), (Texts{"Success", "OpenPrinter() error 1801"}));
  EXPECT_TRUE(std::filesystem::exists(backend));
  EXPECT_TRUE(installer.PortExists());
  EXPECT_EQ(DeviceUriOf("Invoices"), "rdxport:/RPT1:");
  EXPECT_EQ(DeviceUriOf("Labels"), "rdxport:/RPT1:");

  // Attached with lpadmin after installation, so no former device is recorded for Legacy.
  AddQueue("Legacy", "rdxport:/RPT1:");

  messages_.clear();
  installer.RemovePort();
  EXPECT_TRUE(messages_.texts().empty()) << messages_.texts().front();
  EXPECT_EQ(DeviceUriOf("Invoices"), "socket://192.0.2.7:9100");
  // Other was added with the same URI and never moved, so it shows the form the scheduler reports
  // for that file device.
  EXPECT_EQ(DeviceUriOf("Labels"), DeviceUriOf("Other")) << "back on the file device it had";
  EXPECT_NE(DeviceUriOf("Labels"), "rdxport:/RPT1:");
  // With no record, Legacy falls back to the first parallel port, LPT1:.
  EXPECT_EQ(DeviceUriOf("Legacy"), "parallel:/dev/lp0");
  EXPECT_FALSE(setup::PreviousPortOf("Invoices").has_value()) << "a record is dropped once it is given back";
  EXPECT_FALSE(std::filesystem::exists(backend));
  EXPECT_FALSE(installer.PortExists());
  // Each installer ran exactly once, setup before unrdx64.
  EXPECT_EQ(programs.runs(), (Texts{"setup", "unrdx64"}));
}

// A queue attached with lpadmin has no former device recorded; on a
// scheduler without the parallel backend its fallback is refused. The queue
// then keeps the port, and the port and the backend stay for it.
TEST_F(CupsSpoolerTest, RemoveKeepsThePortWhileAQueueCannotLeaveIt) {
  setup_test::FakeProgramFolder programs;
  WriteInstallers(programs, root_);
  setup::PortInstaller installer(*spooler_, programs.path());
  installer.is64Bit = [] { return true; };
  installer.AddPort({});
  AddQueue("Legacy", "rdxport:/RPT1:");
  // Moving the parallel backend out of the backend folder makes the LPT1: fallback unavailable, so
  // Legacy's SetPrinter is refused.
  std::filesystem::rename(cupsd_.backendFolder() + "/parallel", cupsdFolder_ / "parallel.aside");

  messages_.clear();
  installer.RemovePort();
  EXPECT_EQ(messages_.texts(),
            (Texts{"SetPrinter() error 87",
                   "Port RPT1: and its monitor are kept: still used by Legacy. Give these printers another port, then "
                   "remove the port again."}));
  EXPECT_EQ(DeviceUriOf("Legacy"), "rdxport:/RPT1:");
  EXPECT_TRUE(std::filesystem::exists(cupsd_.backendFolder() + "/rdxport"));
  EXPECT_TRUE(installer.PortExists());
  // unrdx64 never ran, which is why the backend above is still in place for the queue that keeps
  // the port.
  EXPECT_EQ(programs.runs(), Texts{"setup"});
}

// Removing the package while a queue still prints to the port names the
// queue; purging it keeps every undelivered job and the record of former
// devices, and says where they are.
TEST_F(CupsSpoolerTest, PackageRemovalNamesQueuesOnThePortAndPurgeKeepsWhatIsUndelivered) {
  InstallBackend();
  AddQueue("Legacy", "rdxport:/RPT1:");
  AddQueue("Invoices", "socket://192.0.2.7:9100");
  std::string said;
  // The package's prerm script runs through the scheduler's tool runner with stderr merged into
  // `said`. PACKAGING_DIR is a string literal joined to the command at compile time.
  ASSERT_EQ(cupsd_.RunTool({"sh", "-c", "sh " PACKAGING_DIR "/prerm remove 2>&1"}, &said), 0);
  // Only queues whose device is the monitor's port are listed, each indented on its own line;
  // Invoices prints to a socket and must not appear.
  EXPECT_NE(said.find("\n  Legacy\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("Invoices"), std::string::npos) << said;

  struct Case {
    const char* name;
    bool undelivered;  // jobs and a record of former devices are there
  };
  for (const Case& c : {Case{"undelivered", true}, Case{"nothing pending", false}}) {
    SCOPED_TRACE(c.name);
    const std::string data = root_ / "var/lib/Corvanta";
    const std::string config = root_ / "etc/corvanta";
    // Both folders are rebuilt from nothing on each pass, so the first case's files cannot leak
    // into the second.
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(config);
    const std::vector<std::string> pending{data + "/rdx64mon/rdx1-a.prn", data + "/Stampline/held/x.prn",
                                           data + "/Stampline/proxydata/7_1.dat"};
    for (const std::string& folder : {data + "/rdx64mon", data + "/Stampline/held", data + "/Stampline/proxydata",
                                      data + "/qtlapi", config}) {
      std::filesystem::create_directories(folder);
    }
    if (c.undelivered) {
      for (const std::string& job : pending) setup_test::WriteFileText(job, "job");
    }
    // The log and kvp64exe.dat are written in both cases and must be deleted in both.
    setup_test::WriteFileText(data + "/Stampline/rdx6420250314.txt", "log");
    setup_test::WriteFileText(config + "/kvp64exe.dat", "Invoices\t127.0.0.1\t20100\t30\r\n");
    // The Previous Ports section header is always present; the Legacy entry exists only in the
    // undelivered case, which is what makes hklm.reg worth keeping.
    setup_test::WriteFileText(config + "/hklm.reg",
                              std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                                          "[SOFTWARE\\Corvanta\\Vanteo Spooler\\Previous Ports]\r\n") +
                                  (c.undelivered ? "\"Legacy\"=\"socket://192.0.2.7:9100\"\r\n" : ""));

    ASSERT_EQ(cupsd_.RunTool({"sh", "-c", "sh " PACKAGING_DIR "/postrm purge 2>&1"}, &said), 0);
    for (const std::string& job : pending) {
      EXPECT_EQ(std::filesystem::exists(job), c.undelivered) << job;
      // Cutting at the last '/' gives the job's folder, for example ".../rdx64mon/rdx1-a.prn"
      // gives ".../rdx64mon". The purge output names each such folder, followed by ';'.
      const std::string folder = job.substr(0, job.rfind('/'));
      EXPECT_EQ(said.find("undelivered job file(s) in " + folder + ";") != std::string::npos, c.undelivered) << said;
    }
    EXPECT_EQ(std::filesystem::exists(config + "/hklm.reg"), c.undelivered);
    EXPECT_EQ(said.find("kept " + config + "/hklm.reg") != std::string::npos, c.undelivered) << said;
    EXPECT_FALSE(std::filesystem::exists(data + "/Stampline/rdx6420250314.txt"));
    EXPECT_FALSE(std::filesystem::exists(config + "/kvp64exe.dat"));
    // The data folder survives only when jobs are kept in it.
    EXPECT_EQ(std::filesystem::exists(data), c.undelivered);
  }
}

}  // namespace
