// Every destination of a job exactly once: a job a run kept part-way is
// finished by rdx64resend with what is missing and nothing else, whatever
// stopped the run, a full disk or a kill at any point included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "tests/router/resend_support.h"
#include "tests/router/router_sandbox.h"
#include "tests/spoolclient/fake_spooler.h"

namespace router_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using spooltest::FakeSpooler;

// A routing table of the three kinds of destination that leave something
// countable: a send to `spooler`, a copy into `copies`, a proxy hand-off.
struct ThreeDestinations {
  explicit ThreeDestinations(RouterSandbox& box) : sandbox(box), spooler(Answer(0)) {
    sandbox.UseProgram(BUILT_ROUTER);
  }
  std::string SendLine() const { return "P\t127.0.0.1\t" + std::to_string(spooler.port()) + "\t5\r\n"; }
  std::string CopyLine() const { return "P\tlocalcopy.invalid\t" + copies + "\t0\r\n"; }
  static std::string HandOffLine() { return "P\tproxy:h\t1\t0\r\n"; }

  // How often each destination has received `content`.
  std::vector<int> Deliveries(const std::string& content) {
    int sends = 0, copied = 0, handedOff = 0;
    for (const std::string& body : Bodies(spooler)) sends += body == content;
    for (const std::string& name : ListFolder(copies)) copied += ReadFileText(copies + "/" + name) == content;
    for (const std::string& name : ListFolder(sandbox.proxyFolder())) {
      handedOff += name.ends_with(".dat") && ReadFileText(sandbox.proxyFolder() + "/" + name) == content;
    }
    return {sends, copied, handedOff};
  }

  RouterSandbox& sandbox;
  FakeSpooler spooler;
  std::string copies = sandbox.base() + "/archive";
};

// The cases of a bad day: a destination fails after others were delivered,
// or first of all; the finishing command then delivers only what is missing.
TEST(ExactlyOnce, AKeptJobIsFinishedWithWhatIsMissingAndNothingElse) {
  enum class Breakage { CopyFolderCannotBeMade, ArchiveDiskFull, StoppedDuringTheSend };
  struct Case {
    const char* name;
    Breakage breakage;
    bool archiveFirst;
    bool deliverPastFailures;
    std::vector<int> afterRun;  // sends, copies, hand-offs
    bool held;                  // moved into the held folder (else left in place)
    const char* copyState;      // as the record shows it
  };
  const Case cases[] = {
      {"copy folder cannot be made after a delivered send", Breakage::CopyFolderCannotBeMade, false, false, {1, 0, 0},
       false, "failed"},
      {"archive disk full, archive first, switch off", Breakage::ArchiveDiskFull, true, false, {0, 0, 0}, false,
       "failed"},
      {"archive disk full, archive first, switch on", Breakage::ArchiveDiskFull, true, true, {1, 0, 1}, true, "failed"},
      {"SIGTERM while the send is under way", Breakage::StoppedDuringTheSend, false, false, {1, 0, 0}, false,
       "not run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouterSandbox sandbox(ClientLibrary::Missing);
    ThreeDestinations three(sandbox);
    SetSwitches(sandbox, "", c.deliverPastFailures ? "dword:00000001" : "dword:00000000");
    platform::ChildProcess router;
    if (c.breakage == Breakage::ArchiveDiskFull) {
      if (!sandbox.MountTmpfs(three.copies, "64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
    } else if (c.breakage == Breakage::CopyFolderCannotBeMade) {
      WriteFileText(sandbox.base() + "/blocked", "a file where the archive's parent should be");
      three.copies = sandbox.base() + "/blocked/archive";
    } else {
      // A stopping system asks the router to end while the back end is busy.
      three.spooler.SetBeforeReply([&] {
        ::kill(router.pid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      });
    }
    sandbox.WriteTable(c.archiveFirst ? three.CopyLine() + three.SendLine() + three.HandOffLine()
                                      : three.SendLine() + three.CopyLine() + three.HandOffLine());
    const std::string content = std::string(256 * 1024, 'i') + "nvoice";
    const std::string job = sandbox.MakeJob("job.prn", content);

    ASSERT_TRUE(sandbox.Start(router, {job, "P"}, {}, sandbox.base() + "/router.err"));
    uint32_t status = 1;
    ASSERT_TRUE(router.Wait(60000, &status));
    EXPECT_EQ(status, 0u);

    EXPECT_EQ(three.Deliveries(content), c.afterRun);
    EXPECT_EQ(PathExists(job), !c.held);
    const std::vector<std::string> records = Held(sandbox, c.held ? ".txt" : ".run");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_THAT(ReadFileText(records[0]), HasSubstr("Step=" + std::string(c.copyState) +
                                                    "\tcopy\tlocalcopy.invalid\t" + three.copies));
    if (c.breakage == Breakage::StoppedDuringTheSend) {
      EXPECT_EQ(sandbox.LogMessages().back(),
                "Stopped by a termination request after 1 of 3 destinations; " + job + " is kept for rdx64resend --all");
    }
    EXPECT_EQ(Held(sandbox, ".prn").size(), c.held ? 1u : 0u);

    // The administrator mends the archive; the finishing command does the rest.
    if (c.breakage == Breakage::ArchiveDiskFull) {
      ASSERT_EQ(RunTool({"mount", "-o", "remount,size=2m", three.copies}), 0u);
    } else if (c.breakage == Breakage::CopyFolderCannotBeMade) {
      fs::remove(sandbox.base() + "/blocked");
    }
    three.spooler.SetBeforeReply(nullptr);
    const RouterRun finished = Resend(sandbox, {"--all"});
    EXPECT_EQ(finished.exitCode, 0u) << finished.standardError << finished.standardOutput;
    EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 0u);

    EXPECT_EQ(three.Deliveries(content), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(PathExists(job));
    EXPECT_THAT(ListFolder(HeldFolder(sandbox)), IsEmpty());
  }
}

// The held folder's disk is full while a resend runs: a delivery that
// cannot be recorded is not made, so no later run can repeat it.
TEST(ExactlyOnce, AResendThatCannotRecordDeliversNothing) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  sandbox.UseProgram(BUILT_ROUTER);
  if (!sandbox.MountTmpfs(HeldFolder(sandbox), "64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  SetKeeping(sandbox, "dword:00000001");
  FakeSpooler spooler(Answer(77));
  sandbox.WriteTable("P\t127.0.0.1\t" + std::to_string(spooler.port()) + "\t5\r\n");
  sandbox.Run({sandbox.MakeJob("job.prn", "fiscal document"), "P"});
  ASSERT_EQ(Held(sandbox, ".prn").size(), 1u);
  spooler.SetBehaviour(Answer(0));
  // What is left of the disk goes to another file.
  const std::string filler = HeldFolder(sandbox) + "/.filler";
  RunTool({"sh", "-c", "cat /dev/zero > " + filler + " 2>/dev/null"});

  for (int run = 0; run < 4; ++run) EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 1u);

  EXPECT_EQ(spooler.requests().size(), 1u);
  ASSERT_EQ(Held(sandbox, ".prn").size(), 1u);
  EXPECT_THAT(sandbox.LogMessages().back(), HasSubstr("progress could not be recorded, nothing more is delivered, error 112"));
  fs::remove(filler);
  EXPECT_EQ(Resend(sandbox, {"--all"}).exitCode, 0u);
  EXPECT_THAT(Bodies(spooler), ElementsAre("fiscal document", "fiscal document"));
  EXPECT_TRUE(Held(sandbox, ".prn").empty());
}

// Routers and resends killed at random points over a few hundred jobs, by
// SIGKILL (nothing can be done) or SIGTERM (the step under way ends and the
// rest is recorded). Afterwards an operator settles the deliveries shown in
// doubt by looking at the destination, and every destination of every job
// has the job exactly once.
TEST(ExactlyOnce, KillsAtRandomPointsNeitherLoseNorRepeatADelivery) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  ThreeDestinations three(sandbox);
  sandbox.WriteTable(three.SendLine() + three.CopyLine() + three.HandOffLine());
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto randomPause = [&](int maxMicroseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(maxMicroseconds)));
  };
  const auto startAndKill = [&](const std::vector<std::string>& arguments, int maxMicroseconds) {
    platform::ChildProcess child;
    ASSERT_TRUE(sandbox.Start(child, arguments, {}, sandbox.base() + "/run.err"));
    randomPause(maxMicroseconds);
    ::kill(child.pid(), random() % 2 == 0 ? SIGKILL : SIGTERM);
    ASSERT_TRUE(child.Wait(60000));
  };

  constexpr int kJobs = 240;
  std::vector<std::string> jobs, contents;
  for (int i = 0; i < kJobs; ++i) {
    contents.push_back("job " + std::to_string(i) + "\n");
    jobs.push_back(sandbox.MakeJob("job" + std::to_string(i) + ".prn", contents.back()));
    startAndKill({jobs.back(), "P"}, 30000);
  }
  sandbox.UseProgram(BUILT_RESEND);
  for (int round = 0; round < 40; ++round) startAndKill({"--all"}, 60000);
  sandbox.UseProgram(BUILT_ROUTER);
  Resend(sandbox, {"--all"});

  // What is left: deliveries in doubt, and jobs whose router was killed
  // before its first delivery (nothing anywhere, and no record).
  std::map<std::string, int> kept;
  for (const std::string& record : Held(sandbox, ".txt")) ++kept[record];
  for (const std::string& record : Held(sandbox, ".run")) ++kept[record];
  for (const auto& [record, unused] : kept) {
    const std::string text = ReadFileText(record);
    ASSERT_THAT(text, HasSubstr("Step=in doubt\t")) << text;
    const auto job = text.find("Job=");
    const std::string original = text.substr(job + 4, text.find('\r', job) - job - 4);
    const std::string content = ReadFileText(record.ends_with(".run") ? original : record.substr(0, record.size() - 4) + ".prn");
    const std::vector<int> counts = three.Deliveries(content);
    const auto doubt = text.find("Step=in doubt\t");
    const std::string kind = text.substr(doubt + 14, text.find('\t', doubt + 14) - doubt - 14);
    const int done = counts[kind == "send" ? 0 : kind == "copy" ? 1 : 2];
    const std::string name = record.substr(record.rfind('/') + 1);
    const std::string shown = name.ends_with(".txt") ? name.substr(0, name.size() - 4) + ".prn" : name;
    Resend(sandbox, {done == 1 ? "--mark-delivered" : "--send-again", shown});
    EXPECT_FALSE(PathExists(record)) << text;
  }
  for (int i = 0; i < kJobs; ++i) {
    if (!PathExists(jobs[i])) continue;
    EXPECT_EQ(three.Deliveries(contents[i]), (std::vector<int>{0, 0, 0})) << contents[i];
    sandbox.Run({jobs[i], "P"});
  }

  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(three.Deliveries(contents[i]), (std::vector<int>{1, 1, 1})) << contents[i];
  EXPECT_THAT(ListFolder(sandbox.base() + "/jobs"), IsEmpty());
  for (const char* extension : {".prn", ".txt", ".run"}) EXPECT_THAT(Held(sandbox, extension), IsEmpty());
}

}  // namespace
}  // namespace router_test
