// Keeping jobs whose spooler send failed (KeepFailedSends) and sending them
// again with rdx64resend: the built programs with the real client library
// against a scripted spooler on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include <sys/stat.h>

#include "support/routing_record.h"
#include "tests/common/unprivileged.h"
#include "tests/router/resend_support.h"
#include "tests/router/router_sandbox.h"
#include "tests/spoolclient/fake_spooler.h"

namespace router_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using spooltest::FakeBehaviour;
using spooltest::FakeSpooler;
using spooltest::ReplyBytes;

// Tests the end-to-end handling of jobs whose spooler send failed. The built router runs against a
// scripted FakeSpooler on loopback, or against a port nobody listens on. With KeepFailedSends on,
// a failed send moves the job into the held folder beside a .txt companion that records the
// printer, each step and each send's result. The rdx64resend program then works through that
// folder. A success removes the job and its companion, and a further failure rewrites the
// companion in place. The oldest job goes first. Resend runs that overlap or crash never repeat a
// delivery. Nothing a print-group member plants, links or swaps there makes root send, copy,
// rewrite or delete outside the folder it opened. The helpers share folders with group lp, run
// shell commands as a group member and build companion text.
struct FailureCase {
  const char* name;
  FakeBehaviour behaviour;
  bool closed;          // nobody listens at all
  int timeoutSec;
  std::size_t jobSize;  // large enough that a reset catches the body in flight
  bool fallback = false;  // the ANYPRINTER pass makes the send
};

TEST(HeldJobs, FailedSendKeepsTheJobWithItsCompanion) {
  FakeBehaviour reset;
  // The reset closes the connection after 1000 body bytes. With a job of 16u << 20 = 16,777,216
  // bytes, the body is still in flight when the connection drops.
  reset.closeAfterBodyBytes = 1000;
  FakeBehaviour silent;
  silent.silent = true;
  // Each case sets its own time-out. The silent spooler gets 1 second, so the time-out case ends
  // quickly, and the fallback case's 3 shows up in the companion.
  const FailureCase cases[] = {
      {"refused", {}, true, 2, 100},
      {"refused in the fallback pass", {}, true, 3, 100, true},
      {"reset mid-body", reset, false, 5, 16u << 20},
      {"time-out", silent, false, 1, 100},
      {"spooler status", Answer(77), false, 5, 100},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    RouterSandbox sandbox(ClientLibrary::Missing);
    sandbox.UseProgram(BUILT_ROUTER);
    SetKeeping(sandbox, "dword:00000001");
    std::unique_ptr<FakeSpooler> spooler;
    // ClosedServer is an address nobody listens on; only a case with a scripted spooler replaces
    // it with that spooler's address.
    std::string server = ClosedServer();
    if (!c.closed) {
      spooler = std::make_unique<FakeSpooler>(c.behaviour);
      server = spooler->server();
    }
    const std::string printerField = c.fallback ? "ANYPRINTER" : "P";
    // The "host:port" string is split at its colon into the table's host and port columns.
    const std::size_t colon = server.find(':');
    sandbox.WriteTable(printerField + "\t" + server.substr(0, colon) + "\t" + server.substr(colon + 1) + "\t" +
                       std::to_string(c.timeoutSec) + "\r\n");
    std::string content(c.jobSize, 'j');
    content.front() = '%';
    const std::string job = sandbox.MakeJob("job.prn", content);

    EXPECT_EQ(sandbox.Run({job, "P"}).exitCode, 0u);

    EXPECT_FALSE(PathExists(job));
    const std::vector<std::string> jobs = Held(sandbox, ".prn");
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(Held(sandbox, ".txt").size(), 1u);
    // A plain boolean check, rather than a comparison of the two strings, keeps a 16 MiB mismatch
    // from being printed.
    EXPECT_TRUE(ReadFileText(jobs[0]) == content) << "the held job is not the job";
    const std::vector<std::string> log = sandbox.LogMessages();
    ASSERT_EQ(log.size(), 2u);
    const std::string sentPrefix = "Sent " + job + " to " + server + " for P, ret=";
    ASSERT_THAT(log[0], ::testing::StartsWith(sentPrefix));
    // The result is whatever ret the library reported, which differs per case; the companion check
    // below must repeat it exactly.
    const std::string result = log[0].substr(sentPrefix.size());
    EXPECT_NE(result, "-13");
    EXPECT_EQ(log[1], "Kept " + job + " as " + jobs[0] + " for a resend");
    // Both the Step line (state, kind, host, port, time-out, result, stamp) and the Send line
    // (server, printer, time-out, result, stamp) carry the same result and kStamp. Printer stays P
    // even when the table row matched was ANYPRINTER.
    EXPECT_EQ(ReadFileText(Held(sandbox, ".txt")[0]),
              "Job=" + job + "\r\nHeld=" + kStamp + "\r\nPrinter=P\r\nStep=failed\tsend\t127.0.0.1\t" +
                  server.substr(colon + 1) + "\t" + std::to_string(c.timeoutSec) + "\t" + result + "\t" + kStamp +
                  "\r\nSend=" + server + "\tP\t" + std::to_string(c.timeoutSec) + "\t" + result + "\t" + kStamp +
                  "\r\n");
  }
}

TEST(HeldJobs, SettingOffOrZeroDeletesTheJobAsBefore) {
  // The empty value leaves the setting unset. Both unset and zero mean a failed send deletes the
  // job, with no Kept line and an empty held folder.
  for (const std::string value : {"", "dword:00000000"}) {
    SCOPED_TRACE(value);
    RouterSandbox sandbox(ClientLibrary::Missing);
    sandbox.UseProgram(BUILT_ROUTER);
    if (!value.empty()) SetKeeping(sandbox, value);
    const std::string server = ClosedServer();
    sandbox.WriteTable("P\t127.0.0.1\t" + server.substr(10) + "\t2\r\n");
    const std::string job = sandbox.MakeJob("job.prn");

    sandbox.Run({job, "P"});

    EXPECT_FALSE(PathExists(job));
    EXPECT_THAT(ListFolder(HeldFolder(sandbox)), ::testing::IsEmpty());
    EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Sent " + job + " to " + server + " for P, ret=210061"));
  }
}

TEST(HeldJobs, AJobThatCannotBeKeptStaysInPlace) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  SetKeeping(sandbox, "dword:00000001");
  // A plain file where the held folder belongs makes keeping fail. The job must then stay in
  // place, unchanged, with the failure logged after the send line.
  WriteFileText(HeldFolder(sandbox), "a file where the held folder belongs");
  const std::string server = ClosedServer();
  sandbox.WriteTable("P\t127.0.0.1\t" + server.substr(10) + "\t2\r\n");
  const std::string job = sandbox.MakeJob("job.prn", "keep me");

  sandbox.Run({job, "P"});

  EXPECT_EQ(ReadFileText(job), "keep me");
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Sent " + job + " to " + server + " for P, ret=210061",
                                                 "Could not keep " + job + " for a resend, error 3"));
}

TEST(HeldJobs, FailedSendBesideALocalCopyKeepsTheJobAndOneCopy) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  SetKeeping(sandbox, "dword:00000001");
  const std::string server = ClosedServer();
  const std::string copies = sandbox.base() + "/copies";
  // The send fails while the local copy succeeds, so the copy is made once and the held job's
  // companion records only the failed send.
  sandbox.WriteTable("P\t127.0.0.1\t" + server.substr(10) + "\t2\r\nP\t" + LocalCopySentinelHost + "\t" + copies +
                     "\t0\r\n");
  const std::string job = sandbox.MakeJob("job.prn", "mixed job");

  sandbox.Run({job, "P"});

  const std::vector<std::string> copied = ListFolder(copies);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(ReadFileText(copies + "/" + copied[0]), "mixed job");
  ASSERT_EQ(Held(sandbox, ".prn").size(), 1u);
  EXPECT_EQ(ReadFileText(Held(sandbox, ".prn")[0]), "mixed job");
  EXPECT_THAT(ReadFileText(Held(sandbox, ".txt")[0]), HasSubstr("Send=" + server + "\tP\t2\t210061\t"));
  EXPECT_FALSE(PathExists(job));
}

TEST(HeldJobs, ResendUpdatesWhileFailingThenDeliversOnceAndCleansUp) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  SetKeeping(sandbox, "dword:00000001");
  FakeSpooler spooler(Answer(77));
  sandbox.WriteTable("P\t127.0.0.1\t" + std::to_string(spooler.port()) + "\t5\r\n");
  sandbox.Run({sandbox.MakeJob("job.prn", "fiscal document"), "P"});
  ASSERT_EQ(Held(sandbox, ".prn").size(), 1u);
  const std::string held = Held(sandbox, ".prn")[0];
  const std::string companion = Held(sandbox, ".txt")[0];

  // A dry run lists the held jobs and their last result, exiting 1 while any job is held and 0
  // once none is (see the later dry run).
  const RouterRun listed = Resend(sandbox, {"--dry-run"});
  EXPECT_EQ(listed.exitCode, 1u);
  EXPECT_THAT(listed.standardOutput, HasSubstr(held));
  EXPECT_THAT(listed.standardOutput, HasSubstr(spooler.server() + " for P, time-out 5, ret=77"));

  // A second failure with another status rewrites the result in the existing companion, which is
  // checked through the new value 78.
  spooler.SetBehaviour(Answer(78));
  EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 1u);
  EXPECT_THAT(ReadFileText(companion), HasSubstr("\tP\t5\t78\t"));

  spooler.SetBehaviour(Answer(0));
  const std::string name = held.substr(held.rfind('/') + 1);
  // A resend can name a single held job by its bare file name instead of using --all.
  EXPECT_EQ(Resend(sandbox, {name}).exitCode, 0u);

  // Three bodies arrive: the router's failed send, the resend answered with 78, and the successful
  // one, because the spooler records a body whatever status it answers.
  EXPECT_THAT(Bodies(spooler), ElementsAre("fiscal document", "fiscal document", "fiscal document"));
  EXPECT_FALSE(PathExists(held));
  EXPECT_FALSE(PathExists(companion));
  const std::vector<std::string> log = sandbox.LogMessages();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Resent " + held + " to " + spooler.server() + " for P, ret=-13");
  EXPECT_EQ(log.back(), "Removed held job " + held + ", every send succeeded");
  EXPECT_EQ(Resend(sandbox, {"--dry-run"}).exitCode, 0u);
  // Once the job is removed, further runs send nothing, and the request count stays at 3.
  EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 0u);
  EXPECT_EQ(spooler.requests().size(), 3u);
}

TEST(HeldJobs, ResendTakesTheOldestJobFirst) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  SetKeeping(sandbox, "dword:00000001");
  FakeSpooler spooler(Answer(77));
  sandbox.WriteTable("P\t127.0.0.1\t" + std::to_string(spooler.port()) + "\t5\r\n");
  // The jobs run in the order 31, 30, 32, but the local time given to each run makes 30 the
  // oldest. So the first three bodies follow the run order and the resent three follow the held
  // time.
  for (const char* second : {"31", "30", "32"}) {
    sandbox.Run({sandbox.MakeJob(std::string("job") + second, second), "P"},
                {{"CORVANTA_TEST_LOCAL_TIME", std::string("2025-03-14 10:20:") + second + ".000"}});
  }
  spooler.SetBehaviour(Answer(0));
  EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 0u);
  EXPECT_THAT(Bodies(spooler), ElementsAre("31", "30", "32", "30", "31", "32"));
}

TEST(HeldJobs, TwoResendRunsAtOnceSendEachJobOnce) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  SetKeeping(sandbox, "dword:00000001");
  FakeSpooler spooler(Answer(77));
  sandbox.WriteTable("P\t127.0.0.1\t" + std::to_string(spooler.port()) + "\t5\r\n");
  constexpr int kJobs = 16;
  // Each job's content is its index, so the bodies can be counted per job below.
  for (int i = 0; i < kJobs; ++i) sandbox.Run({sandbox.MakeJob("job" + std::to_string(i), std::to_string(i)), "P"});
  ASSERT_EQ(Held(sandbox, ".prn").size(), static_cast<std::size_t>(kJobs));
  spooler.SetBehaviour(Answer(0));

  sandbox.UseProgram(BUILT_RESEND);
  platform::ChildProcess first, second;
  // Both resend processes are started before either is waited on, so they run at the same time
  // over the same held jobs.
  ASSERT_TRUE(sandbox.Start(first, {"--all"}, {}, sandbox.base() + "/first.txt"));
  ASSERT_TRUE(sandbox.Start(second, {"--all"}, {}, sandbox.base() + "/second.txt"));
  EXPECT_TRUE(first.Wait(60000));
  EXPECT_TRUE(second.Wait(60000));

  std::map<std::string, int> resent;
  const std::vector<std::string> bodies = Bodies(spooler);
  // The first kJobs bodies are the router's failed sends. Every later body must appear exactly
  // once across both runs, so no job was taken by both.
  for (std::size_t i = kJobs; i < bodies.size(); ++i) ++resent[bodies[i]];
  EXPECT_EQ(resent.size(), static_cast<std::size_t>(kJobs));
  for (const auto& [body, count] : resent) EXPECT_EQ(count, 1) << "job " << body;
  EXPECT_TRUE(Held(sandbox, ".prn").empty());
}

// KeepFailedSends is not set here; the held folder is filled by hand.
TEST(HeldJobs, ResendNeverSendsWhatALinkInTheHeldFolderPointsAt) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  FakeSpooler spooler(Answer(0));
  const std::string folder = HeldFolder(sandbox);
  std::filesystem::create_directories(folder);
  WriteFileText(sandbox.base() + "/secret", "not a job");
  // x.prn is a symbolic link to a file outside the folder, while its companion is well formed, so
  // the link alone must stop the send.
  std::filesystem::create_symlink(sandbox.base() + "/secret", folder + "/x.prn");
  WriteFileText(folder + "/x.txt", "Job=/j\r\nHeld=" + std::string(kStamp) + "\r\nSend=" + spooler.server() +
                                       "\tP\t5\t210061\t" + kStamp + "\r\n");

  const RouterRun run = Resend(sandbox, {"--all"});

  // The refusal leaves no connection at the spooler and the companion in place, and the run exits
  // 1 because a job is still held.
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(spooler.connections(), 0u);
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Could not resend " + folder + "/x.prn: cannot be opened, error 5"));
  EXPECT_TRUE(PathExists(folder + "/x.txt"));
}

TEST(HeldJobs, ResendKilledAtAnyPointLosesNothingAndRepeatsNothing) {
  // CORVANTA_TEST_RESEND_CRASH names a point at which the resend stops itself; the test expects
  // exit code 137 at each point.
  for (const char* point : {"locked", "updated", "sent", "job-deleted"}) {
    SCOPED_TRACE(point);
    RouterSandbox sandbox(ClientLibrary::Missing);
    sandbox.UseProgram(BUILT_ROUTER);
    SetKeeping(sandbox, "dword:00000001");
    FakeSpooler first(Answer(77)), second(Answer(77));
    // Two send rows mean a crash between them can leave one back end served and the other not.
    sandbox.WriteTable("P\t127.0.0.1\t" + std::to_string(first.port()) + "\t5\r\nP\t127.0.0.1\t" +
                       std::to_string(second.port()) + "\t5\r\n");
    sandbox.Run({sandbox.MakeJob("job.prn", "precious"), "P"});
    first.SetBehaviour(Answer(0));
    second.SetBehaviour(Answer(0));

    EXPECT_EQ(Resend(sandbox, {"--all"}, {{"CORVANTA_TEST_RESEND_CRASH", point}}).exitCode, 137u);
    // Until both back ends have the job, the job and its companion are still held.
    if (first.requests().size() < 2 || second.requests().size() < 2) {
      ASSERT_EQ(Held(sandbox, ".prn").size(), 1u);
      EXPECT_EQ(ReadFileText(Held(sandbox, ".prn")[0]), "precious");
      EXPECT_EQ(Held(sandbox, ".txt").size(), 1u);
    }
    // A delivery the crash left in doubt is shown and never made again by
    // itself; the operator looks at the back end and settles it.
    if (Resend(sandbox, {"--all"}).exitCode != 0) {
      EXPECT_THAT(Resend(sandbox, {"--dry-run"}).standardOutput, HasSubstr("in doubt: send to " + first.server()));
      const std::string held = Held(sandbox, ".prn").at(0);
      // The decision is read from the first back end: two requests there mean the resend delivered
      // before the crash. Either way, each spooler ends with exactly two bodies, the router's
      // failed send and one delivery.
      const char* decision = first.requests().size() == 2 ? "--mark-delivered" : "--send-again";
      EXPECT_EQ(Resend(sandbox, {decision, held.substr(held.rfind('/') + 1)}).exitCode, 0u);
    }
    EXPECT_TRUE(Held(sandbox, ".prn").empty());
    for (FakeSpooler* spooler : {&first, &second}) EXPECT_THAT(Bodies(*spooler), ElementsAre("precious", "precious"));
  }
}

// The data folders as installed: root's, with group lp free to create,
// rename and delete entries. `member` runs as another member of that group.
void ShareWithPrintGroup(const std::string& folder) {
  // Mode 2775 sets the set-group-ID bit, so new entries take group lp, and gives rwx to owner and
  // group and r-x to others. chown to root needs the test to run as root.
  std::filesystem::create_directories(folder);
  ASSERT_EQ(RunTool({"chown", "root:lp", folder}), 0u);
  ASSERT_EQ(RunTool({"chmod", "2775", folder}), 0u);
}

void ShareStamplineWithPrintGroup(const RouterSandbox& sandbox) {
  std::filesystem::create_directories(sandbox.stampline());
  sandbox.OpenToEveryone();
  ShareWithPrintGroup(sandbox.stampline());
}

// The script runs through sh as another member of the print group, and its exit status is
// returned.
uint32_t AsMember(const std::string& script) {
  return RunTool(corvanta_test::AsPrintGroupMember({"sh", "-c", script}));
}

// Each server adds one Send line with time-out 2 and result 210061, the shape a held job's
// companion has after a failed send.
std::string Companion(const std::vector<std::string>& servers) {
  std::string text = "Job=/j\r\nHeld=" + std::string(kStamp) + "\r\n";
  for (const std::string& server : servers) text += "Send=" + server + "\tP\t2\t210061\t" + kStamp + "\r\n";
  return text;
}

// cupsd starts the backend, and so the router, with umask 077. The folders
// the router makes for others (the hand-off folder a collector empties, the
// held jobs) must still be open to every member of the print group.
TEST(HeldJobs, FoldersMadeUnderAStrictUmaskAreOpenToThePrintGroup) {
  struct Case {
    const char* name;
    const char* folder;  // below Stampline
    bool proxy;          // a hand-off; else a failed send that is kept
  };
  for (const Case& c : {Case{"proxy hand-off", "proxydata", true}, Case{"kept send", "held", false}}) {
    SCOPED_TRACE(c.name);
    RouterSandbox sandbox(ClientLibrary::Missing);
    sandbox.UseProgram(BUILT_ROUTER);
    ShareStamplineWithPrintGroup(sandbox);
    SetKeeping(sandbox, "dword:00000001");
    sandbox.WriteTable(c.proxy ? "P\tproxy:10.0.0.5\t20004\t\r\n" : "P\t127.0.0.1\t" + ClosedServer().substr(10) + "\t5\r\n");
    const std::string job = sandbox.MakeJob("job.prn", "for the collector");
    std::filesystem::permissions(job, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    // The strict umask is set only around the run, as cupsd would set it, and restored at once so
    // the test's own files are unaffected.
    const mode_t before = ::umask(077);
    sandbox.Run({job, "P"});
    ::umask(before);

    const std::string folder = sandbox.stampline() + "/" + c.folder;
    // The group member must both read the job data and create an entry in the folder; grep finds
    // "collector" in the job's content.
    EXPECT_EQ(AsMember("cat \"" + folder + "\"/*.dat \"" + folder + "\"/*.prn 2>/dev/null | grep -q collector && "
                       "touch \"" + folder + "/taken\""),
              0u);
    const auto status = std::filesystem::status(folder);
    // The folder must come out with mode 2775 despite the umask 077 in force when the router made
    // it.
    EXPECT_EQ(status.permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::set_gid | std::filesystem::perms::owner_all | std::filesystem::perms::group_all |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  }
}

// A member of the print group writes a held job whose send names its own
// listener, and while root's resend waits for the answer, swaps the held
// folder for a link to a folder of root's. Root deletes, rewrites and sends
// only in the folder it opened, whoever made it.
TEST(HeldJobs, ResendAsRootNeverActsOutsideTheHeldFolderItOpened) {
  struct Case {
    const char* name;
    bool memberMadeTheFolder;
    bool secondSendFails;  // the companion is rewritten instead of deleted
  };
  for (const Case& c : {Case{"root's folder, delivered", false, false}, Case{"member's folder, rewritten", true, true}}) {
    SCOPED_TRACE(c.name);
    RouterSandbox sandbox;
    ShareStamplineWithPrintGroup(sandbox);
    const std::string held = HeldFolder(sandbox);
    // In root's case the held folder exists, shared, before the member writes. Otherwise the
    // member's mkdir -p makes it, so the member owns it.
    if (!c.memberMadeTheFolder) ShareWithPrintGroup(held);
    const std::string victim = sandbox.base() + "/victim";
    std::filesystem::create_directory(victim);
    // The victim folder is owner-only, so the member cannot touch it directly; only root acting by
    // path could.
    std::filesystem::permissions(victim, std::filesystem::perms::owner_all);
    WriteFileText(victim + "/invoices.prn", "root's job");
    WriteFileText(victim + "/invoices.txt", "root's text");

    FakeSpooler listener(Answer(0));
    // The hook runs while the resend waits for the answer. It renames the held folder and puts a
    // link to victim at its path, so any later action by path would land in victim.
    listener.SetBeforeReply([&] { AsMember("mv " + held + " " + held + ".away && ln -s " + victim + " " + held); });
    std::vector<std::string> servers{listener.server()};
    // A failing second send makes the resend rewrite the companion instead of deleting the job and
    // its companion.
    if (c.secondSendFails) servers.push_back(ClosedServer());
    WriteFileText(sandbox.base() + "/companion", Companion(servers));
    ASSERT_EQ(AsMember("mkdir -p " + held + " && echo attacker > " + held + "/invoices.prn && cp " + sandbox.base() +
                       "/companion " + held + "/invoices.txt"),
              0u);

    Resend(sandbox, {"--all"});

    ASSERT_EQ(listener.requests().size(), 1u);
    EXPECT_EQ(ReadFileText(victim + "/invoices.prn"), "root's job");
    EXPECT_EQ(ReadFileText(victim + "/invoices.txt"), "root's text");
    // The renamed folder is the one the resend opened. Its job is deleted when every send is
    // delivered and stays there when one fails.
    EXPECT_EQ(PathExists(held + ".away/invoices.prn"), c.secondSendFails);
    if (c.secondSendFails) {
      const std::string companion = ReadFileText(held + ".away/invoices.txt");
      EXPECT_THAT(companion, HasSubstr("Step=delivered\tsend\t"));
      EXPECT_THAT(companion, HasSubstr("Step=failed\tsend\t"));
      // Equal first and last positions mean one Send line is left: the delivered send became a
      // Step line and only the failed one is still pending.
      EXPECT_EQ(companion.find("Send="), companion.rfind("Send="));  // one Send= line left
    }
  }
}

// A member of the print group plants what root's resend would act on (the
// held folder is root's, so it stays root): the record of a job "kept in
// place" that names a file of root's, and a held job whose companion asks
// for a copy into a folder of root's. Nothing is sent, copied or deleted.
TEST(HeldJobs, NothingAMemberPlantsMakesRootActOnItsBehalf) {
  struct Case {
    const char* name;
    const char* planted;  // in the held folder
    bool withJob;         // a .prn beside it
    const char* step;     // after "Step=not run\t"
    const char* problem;  // in the log line, after the planted name
  };
  // PORT and VICTIM in these strings are replaced by fill with the listener's port and the victim
  // folder.
  const Case cases[] = {
      {"a kept job's record naming root's file", "x.run", false, "send\t127.0.0.1\tPORT\t5",
       ": names VICTIM/secret, which belongs to another user, error 5"},
      {"a held job copied into root's folder", "x.txt", true, "copy\tlocalcopy.invalid\tVICTIM\t0",
       ": copy to VICTIM is not in the routing table for P, error 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouterSandbox sandbox;
    ShareStamplineWithPrintGroup(sandbox);
    const std::string held = HeldFolder(sandbox);
    ShareWithPrintGroup(held);
    const std::string victim = sandbox.base() + "/victim";
    std::filesystem::create_directory(victim);
    std::filesystem::permissions(victim, std::filesystem::perms::owner_all);
    WriteFileText(victim + "/secret", "root's secret");
    // The table's only row copies into base()/archive, so a copy into VICTIM is not in the routing
    // table for P.
    sandbox.WriteTable("P\tlocalcopy.invalid\t" + sandbox.base() + "/archive\t0\r\n");
    FakeSpooler listener(Answer(0));
    const auto fill = [&](std::string text) {
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"PORT", std::to_string(listener.port())},
                                     {"VICTIM", victim}}) {
        // Every occurrence is replaced; the search restarts from the start of the string after
        // each replacement.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from)) text.replace(at, from.size(), to);
      }
      return text;
    };
    WriteFileText(sandbox.base() + "/planted", fill("Job=VICTIM/secret\r\nHeld=" + std::string(kStamp) +
                                                    "\r\nPrinter=P\r\nStep=not run\t" + c.step + "\t0\t\r\n"));
    ASSERT_EQ(AsMember("cp " + sandbox.base() + "/planted " + held + "/" + c.planted +
                       (c.withJob ? " && echo attacker > " + held + "/x.prn" : std::string())),
              0u);

    // The run exits 1 because a planted entry is still held; the listener gets no connection and
    // the victim folder is unchanged.
    EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 1u);

    EXPECT_EQ(listener.connections(), 0u);
    EXPECT_THAT(ListFolder(victim), ElementsAre("secret"));
    EXPECT_EQ(ReadFileText(victim + "/secret"), "root's secret");
    const std::string shown = held + "/" + (c.withJob ? "x.prn" : c.planted);
    // Contains is used because the planted entries are not the only lines the run may log.
    EXPECT_THAT(sandbox.LogMessages(), ::testing::Contains("Could not resend " + shown + fill(c.problem)));
  }
}

// Links planted as the held or the proxy data folder, pointing at a folder
// of root's, while the router runs as root: the job stays where it was.
TEST(HeldJobs, RouterAsRootRefusesALinkAsAFixedSubFolder) {
  struct Case {
    const char* name;
    std::string folder;
    std::string table;  // "@" stands for a closed server's port
    std::string logged;
  };
  const Case cases[] = {
      {"held", "held", "P\t127.0.0.1\t@\t2\r\n", "Could not keep @job for a resend, error 5"},
      {"proxydata", "proxydata", "P\tproxy:h\t1\t\r\n", "ProxyDataThread:: colud not create dir. @folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouterSandbox sandbox(ClientLibrary::Missing);
    sandbox.UseProgram(BUILT_ROUTER);
    SetKeeping(sandbox, "dword:00000001");
    ShareStamplineWithPrintGroup(sandbox);
    const std::string victim = sandbox.base() + "/victim";
    std::filesystem::create_directory(victim);
    std::filesystem::permissions(victim, std::filesystem::perms::owner_all);
    const std::string folder = sandbox.stampline() + "/" + c.folder;
    ASSERT_EQ(AsMember("ln -s " + victim + " " + folder), 0u);
    std::string table = c.table;
    if (const auto at = table.find('@'); at != std::string::npos) table.replace(at, 1, ClosedServer().substr(10));
    sandbox.WriteTable(table);
    const std::string job = sandbox.MakeJob("job.prn", "keep me");

    sandbox.Run({job, "P"});

    // The link was made by a member in place of the folder the router would create. The router
    // must refuse it, so victim stays empty and the job keeps its content.
    EXPECT_TRUE(ListFolder(victim).empty());
    EXPECT_EQ(ReadFileText(job), "keep me");
    std::string logged = c.logged;
    if (const auto at = logged.find("@job"); at != std::string::npos) logged.replace(at, 4, job);
    // The expected line is matched as the program logs it, spelling included, with the folder path
    // put in.
    if (const auto at = logged.find("@folder"); at != std::string::npos) logged.replace(at, 7, folder);
    EXPECT_THAT(sandbox.LogMessages(), ::testing::Contains(logged));
  }
}

// Whatever a member of the print group leaves in the held folder, each
// genuine held job still gets its turn: a 64 GB sparse companion is not read
// whole, and half-written temporaries of a killed run are swept away.
TEST(HeldJobs, NoPlantedFileKeepsTheOtherHeldJobsFromTheirTurn) {
  RouterSandbox sandbox;
  ShareStamplineWithPrintGroup(sandbox);
  const std::string held = HeldFolder(sandbox);
  ShareWithPrintGroup(held);
  FakeSpooler spooler(Answer(0));
  WriteFileText(held + "/b-real.prn", "real job");
  WriteFileText(held + "/b-real.txt", Companion({spooler.server()}));
  // a-huge.txt is a sparse 64 GB companion. The .~pending file, dated two minutes back, stands for
  // a temporary left by a killed run.
  ASSERT_EQ(AsMember("cd " + held + " && echo x > a-huge.prn && truncate -s 64G a-huge.txt && echo x > "
                     ".~pending-dead0001 && touch -d '-2 minutes' .~pending-dead0001"),
            0u);

  const RouterRun dryRun = Resend(sandbox, {"--dry-run"});
  EXPECT_EQ(dryRun.exitCode, 1u);
  // The huge companion is reported as unreadable instead of being read whole, and the real job is
  // still listed as held.
  EXPECT_THAT(dryRun.standardOutput, HasSubstr(held + "/a-huge.prn\tno readable companion"));
  EXPECT_THAT(dryRun.standardOutput, HasSubstr(held + "/b-real.prn\theld"));

  const RouterRun run = Resend(sandbox, {"--all"});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_THAT(Bodies(spooler), ElementsAre("real job"));
  // Only the planted pair remains afterwards: the real job was delivered and removed, and the old
  // temporary was swept away.
  EXPECT_THAT(ListFolder(held), ::testing::UnorderedElementsAre("a-huge.prn", "a-huge.txt"));
  EXPECT_THAT(sandbox.LogMessages(),
              ::testing::Contains(HasSubstr("Could not resend " + held + "/a-huge.prn: has no readable companion")));
}

}  // namespace
}  // namespace router_test
