// rdx64status against what the real router and resend command leave in a
// throw-away installation: a delivered send, a send to a closed loopback
// port held for a resend, a local copy to a read-only folder, a printer not
// in the table. The summary, the JSON and every exit code of --check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/routing_record.h"
#include "tests/router/router_sandbox.h"
#include "tests/spoolclient/fake_spooler.h"

namespace router_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using spooltest::FakeBehaviour;
using spooltest::FakeSpooler;

// A closed loopback port: a spooler that was there and is gone.
std::string ClosedServer() {
  // gone is destroyed when the function returns, so nothing listens any more at the address it
  // hands back. The Bad printer is routed there and its send fails with ret=210061, which the
  // summary explains as connection refused.
  FakeSpooler gone;
  return gone.server();
}

// Builds one routing-table row, tab-separated and ending in CR LF: the printer, the host before
// the colon, the port after it, then 2. For example, ("P", "h:1") gives "P\th\t1\t2\r\n". server
// must have the form host:port.
std::string TableLine(const std::string& printer, const std::string& server) {
  const std::size_t colon = server.find(':');
  return printer + "\t" + server.substr(0, colon) + "\t" + server.substr(colon + 1) + "\t2\r\n";
}

// One throw-away installation that all the steps share: a fake spooler that replies, an address
// nothing listens at, a read-only mount and a routing table with three printers. Steps run against
// it in order, so each one sees the jobs, log lines and held files that earlier steps left behind.
class Installation {
 public:
  Installation() : sandbox_(ClientLibrary::Missing) {
    FakeBehaviour answer;
    answer.reply = spooltest::ReplyBytes(0, 0);
    // The spooler behind Good answers every job with ReplyBytes(0, 0), and the steps count that
    // answer as a delivered send.
    spooler_ = std::make_unique<FakeSpooler>(answer);
    closed_ = ClosedServer();
    // A copy an unprivileged user may run.
    status_ = sandbox_.base() + "/bin/rdx64status";
    // The status program is copied into base/bin so that a run as nobody can reach it once
    // OpenFoldersToEveryone has opened base and base/bin.
    fs::copy_file(BUILT_STATUS, status_);
    readOnly_ = sandbox_.base() + "/ro";
    // This is true only when both the tmpfs mount and the read-only remount succeed. The test
    // skips when it is false, because the Copy printer's failure depends on that folder.
    hasReadOnly_ = sandbox_.MountTmpfs(readOnly_, "1m") && sandbox_.RemountReadOnly(readOnly_);
    // The jobs' folder is the monitor folder, as the port monitor's would be.
    WriteFileText(sandbox_.configFolder() + "/hklm.reg",
                  "Windows Registry Editor Version 5.00\r\n\r\n[SOFTWARE\\Corvanta\\Stampline]\r\n"
                  "\"KeepFailedSends\"=dword:00000001\r\n\r\n[SOFTWARE\\Corvanta\\Vanteo Spooler]\r\n"
                  "\"FirstTempDir\"=\"" + sandbox_.base() + "/jobs\"\r\n");
    // Good points at the live spooler and Bad at the closed address. Copy uses
    // LocalCopySentinelHost with the read-only folder in the port column and 0 as its last field,
    // so routing to Copy tries a local copy into a folder that refuses it.
    sandbox_.WriteTable(TableLine("Good", spooler_->server()) + TableLine("Bad", closed_) + "Copy\t" +
                        LocalCopySentinelHost + "\t" + readOnly_ + "\t0\r\n");
  }

  RouterSandbox& sandbox() { return sandbox_; }

  // What the check reads made readable by everyone but the log (the
  // read-only mount stays as it is).
  void OpenFoldersToEveryone() {
    // The owner keeps every right. Group and others get read and search only, which is enough to
    // list the folders and open the files in them.
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const std::string& folder : {sandbox_.base(), sandbox_.base() + "/bin", sandbox_.base() + "/jobs",
                                      sandbox_.root(), sandbox_.root() + "/var", sandbox_.root() + "/var/lib",
                                      sandbox_.dataDir(), sandbox_.stampline(), sandbox_.stampline() + "/held",
                                      sandbox_.root() + "/etc", sandbox_.configFolder()}) {
      fs::permissions(folder, open);
    }
    // perm_options::add sets others_read on the registry file and keeps its other permission bits
    // as they were.
    fs::permissions(sandbox_.configFolder() + "/hklm.reg", fs::perms::others_read, fs::perm_options::add);
  }
  bool hasReadOnly() const { return hasReadOnly_; }
  const std::string& readOnly() const { return readOnly_; }
  // The kept job's record as a router killed during its copy leaves it.
  void PutTheCopyInDoubt() {
    // Every .run record in the held folder is changed, and the ASSERT requires each of them to
    // hold a failed copy step.
    for (const std::string& name : ListFolder(sandbox_.stampline() + "/held")) {
      if (!name.ends_with(".run")) continue;
      const std::string path = sandbox_.stampline() + "/held/" + name;
      std::string text = ReadFileText(path);
      const auto at = text.find("Step=failed\tcopy");
      ASSERT_NE(at, std::string::npos) << text;
      // 11 is the length of "Step=failed", so the tab and "copy" remain: "Step=failed\tcopy"
      // becomes "Step=in doubt\tcopy".
      text.replace(at, 11, "Step=in doubt");
      WriteFileText(path, text);
    }
  }
  const std::string& closed() const { return closed_; }

  void Print(const std::string& printer) {
    // The sandbox is pointed back at the router here, because Status points it at the status
    // program.
    sandbox_.UseProgram(BUILT_ROUTER);
    const std::string job = sandbox_.MakeJob(printer + ".prn", "%!PS for " + printer);
    // The job file is named after its printer, such as Bad.prn. The router must exit 0 even when
    // the send fails or the printer is missing from the table.
    EXPECT_EQ(sandbox_.Run({job, printer}).exitCode, 0u);
  }

  // rdx64status with `arguments`, at the local time `now` when given.
  RouterRun Status(const std::vector<std::string>& arguments, const std::string& now = "",
                   bool asNobody = false) {
    sandbox_.UseProgram(status_);
    Environment extra;
    // When now is empty, no override is passed at all.
    if (!now.empty()) extra.emplace_back("CORVANTA_TEST_LOCAL_TIME", now);
    return sandbox_.Run(arguments, extra, asNobody);
  }

 private:
  RouterSandbox sandbox_;
  std::unique_ptr<FakeSpooler> spooler_;
  std::string closed_, readOnly_, status_;
  bool hasReadOnly_ = false;
};

// One run of the status command, preceded by an optional setup action. before may be empty, and
// output lists pieces of text, each of which only has to appear somewhere in standard output.
struct Step {
  const char* name;
  std::function<void(Installation&)> before;
  std::vector<std::string> arguments;
  const char* now;  // empty: the router's fixed time, 2025-03-14 10:20:30
  // Follows the check's levels as the steps use them: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
  uint32_t exitCode;
  std::vector<std::string> output;  // each must appear in standard output
  bool asNobody = false;
};

TEST(StatusCommand, ChecksAndSummariesOfRealRuns) {
  Installation installation;
  if (!installation.hasReadOnly()) GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root)";
  const std::string closed = installation.closed();
  // print("Bad") returns a setup action that routes one job to that printer when the step runs,
  // which is the form Step::before takes.
  const auto print = [](const char* printer) { return [printer](Installation& i) { i.Print(printer); }; };
  // A worked case of the held-time threshold: the job was held at 10:20:30. At 11:20:30 it has
  // been held 3600 s, equal to the threshold of 3600, and the check is OK. At 11:20:31 it has been
  // held 3601 s, and the check gives WARNING. The --grace steps show the other rule: with --grace
  // 0 the kept Copy job counts, and with --grace 3600 the same fresh job counts as a run under
  // way.
  const std::vector<Step> steps = {
      {"a clean day: nothing ran", nullptr, {"--check"}, "", 0,
       {"RDX64 OK - 0 failed sends today", "| failed_sends=0;;0;0; kept_jobs=0;;0;0; held_jobs=0;;;0; "
                                           "oldest_held_s=0s;3600;;0;"}},
      {"a delivered send is still OK", print("Good"), {"--check"}, "", 0, {"RDX64 OK - 0 failed sends today"}},
      {"a failed send is critical and held", print("Bad"), {"--check"}, "", 2,
       {"RDX64 CRITICAL - 1 failed send today", "1 held job (oldest 0 s)", "failed_sends=1;;0;0;",
        "held_jobs=1;;;0;"}},
      {"a window past the failure, held exactly an hour", nullptr, {"--check", "--since", "30m"},
       "2025-03-14 11:20:30.000", 0, {"RDX64 OK - 0 failed sends in the last 30m,", "oldest_held_s=3600s;3600;;0;"}},
      {"held an hour and a second", nullptr, {"--check", "--since", "30m"}, "2025-03-14 11:20:31.000", 1,
       {"RDX64 WARNING", "oldest_held_s=3601s;3600;;0;"}},
      {"the held count's own threshold", nullptr, {"--check", "--since", "30m", "-c", "held_jobs=0"},
       "2025-03-14 10:50:00.000", 2, {"RDX64 CRITICAL", "held_jobs=1;;0;0;"}},
      {"a copy to a read-only folder keeps the job", print("Copy"), {"--check", "--grace", "0", "-c",
                                                                     "failed_sends="}, "", 2,
       {"1 job kept in the monitor folder", "kept_jobs=1;;0;0;"}},
      {"a job younger than the grace time is being routed", nullptr, {"--check", "--grace", "3600", "-c",
                                                                       "failed_sends="}, "", 0,
       {"RDX64 OK", "kept_jobs=0;;0;0;"}},
      {"a printer not in the table", print("Ghost"), {"--grace", "0"}, "", 0,
       {"Spooler sends: 2, failed 1", "for Good: delivered 1, failed 0",
        closed + " for Bad: delivered 0, failed 1",
        "ret=210061 x1: connection refused: nothing listens at that host and port",
        "Runs that kept their job in the monitor folder: 1", "local copy failed: 1", "Copy file error 19",
        "Printers not in the routing table:\n  Ghost: 1", "Jobs kept for a resend: 1",
        "Held jobs in " + installation.sandbox().stampline() + "/held: 1, oldest held 2025-03-14 10:20:30",
        closed + " for Bad: ret=210061", "/jobs/Copy.prn",
        "Jobs kept part-way (rdx64resend --all finishes them): 1", "failed: copy to " + installation.readOnly()}},
      {"a delivery in doubt, as a crash leaves it, is critical", [](Installation& i) { i.PutTheCopyInDoubt(); },
       {"--check", "--grace", "0", "-c", "failed_sends="}, "", 2, {"1 delivery in doubt", "in_doubt=1;;0;0;"}},
      {"a fresh record is a run under way, not a delivery in doubt", nullptr, {"--grace", "3600"}, "", 0,
       {"(its run is most likely under way)", "under way: copy to " + installation.readOnly()}},
      {"another day has no runs", nullptr, {"--day", "20250313"}, "", 0, {"Spooler sends: 0, failed 0"}},
      {"the same as JSON", nullptr, {"--json", "--grace", "0"}, "", 0,
       {"\"sends\":2,\"failed_sends\":1,", "\"printer\":\"Bad\",\"delivered\":0,\"failed\":1,",
        "{\"result\":210061,\"count\":1,\"meaning\":\"connection refused", "\"kept_runs\":1,",
        "\"copy\":1,", "\"printers_not_in_table\":[{\"printer\":\"Ghost\",\"count\":1}]", "\"kept\":1,",
        "\"held\":{\"folder\":", "\"count\":1,\"oldest_held_s\":0,", "\"unknown_lines\":0,"}},
      {"a wrong threshold is UNKNOWN", nullptr, {"--check", "-w", "jobs=1"}, "", 3, {}},
      {"an unprivileged user reads the log and companions as the router wrote them",
       [](Installation& i) { i.OpenFoldersToEveryone(); }, {"--check", "--grace", "0"}, "", 2,
       {"RDX64 CRITICAL - 1 failed send today, 1 job kept in the monitor folder, 1 held job"}, true},
      {"an unreadable log is UNKNOWN",
       [](Installation& i) { fs::permissions(i.sandbox().logPath(), fs::perms::owner_read | fs::perms::owner_write); },
       {"--check"}, "", 3, {"RDX64 UNKNOWN - cannot read " + installation.sandbox().logPath()}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The setup runs before the status command, so the command sees the state the setup creates.
    if (step.before) step.before(installation);
    const RouterRun run = installation.Status(step.arguments, step.now, step.asNobody);
    // On a wrong exit code, both output streams are printed so the cause shows in the failure.
    EXPECT_EQ(run.exitCode, step.exitCode) << run.standardOutput << run.standardError;
    for (const std::string& expected : step.output) EXPECT_THAT(run.standardOutput, HasSubstr(expected));
  }
  // The JSON is well-formed.
  const RouterRun json = installation.Status({"--json"});
  // The JSON is written to a file and loaded by python3's json module. An exit code of 0 means it
  // parsed.
  WriteFileText(installation.sandbox().base() + "/status.json", json.standardOutput);
  EXPECT_EQ(RunTool({"python3", "-c", "import json,sys; json.load(open(sys.argv[1]))",
                     installation.sandbox().base() + "/status.json"}),
            0u);
}

}  // namespace
}  // namespace router_test
