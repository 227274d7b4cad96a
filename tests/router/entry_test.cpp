// Starting a run: arguments, binding the client library, finding the table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/platform/files.h"
#include "support/platform/version_record.h"
#include "tests/router/router_sandbox.h"

namespace router_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the router in a fresh RouterSandbox to check how a run starts. Fewer than two arguments
// print only a syntax line. A client library that cannot be loaded, or that lacks its entry, is
// logged and the job is left in place. A missing or unreadable routing table stops the run before
// any call. Arguments after the printer are dropped. A job path that does not exist, or that is a
// folder, is handled without losing anything. Each test writes tab-separated table rows, runs the
// program, then checks the exit code, the log lines, the job file and the recorded calls. The last
// test reads the version record built into the program file.
TEST(RouterEntry, FewerThanTwoArgumentsShowOnlyTheSyntaxMessage) {
  // Both zero arguments and the job alone count as fewer than two. In the job case a real job and
  // a matching table are present, yet nothing is read, copied or logged.
  for (const bool withJob : {false, true}) {
    SCOPED_TRACE(withJob ? "job file only" : "no arguments");
    RouterSandbox sandbox;
    const std::string job = sandbox.MakeJob("job.prn", "payload");
    // The table routes P to a local copy in base()/out, so the folder's absence afterwards shows
    // that no routing took place.
    sandbox.WriteTable("P\tlocalcopy.invalid\t" + sandbox.base() + "/out\t\r\n");
    const std::vector<std::string> arguments = withJob ? std::vector<std::string>{job} : std::vector<std::string>{};

    const RouterRun run = sandbox.Run(arguments);

    // The run exits 0 here, as every run in this file does, so only the standard error text sets
    // the syntax case apart.
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.standardError, "rdx64 Handler Action: Syntax: " + sandbox.program() +
                                     " filename printername [document_title]\n");
    EXPECT_FALSE(PathExists(sandbox.logPath()));
    EXPECT_EQ(ReadFileText(job), "payload");
    EXPECT_FALSE(PathExists(sandbox.base() + "/out"));
  }
}

TEST(RouterEntry, MissingClientLibraryIsLoggedAndTheJobKept) {
  RouterSandbox sandbox(ClientLibrary::Missing);
  // HideInstalledClientLibraries returns false when an installed library stays visible. The load
  // could then succeed and the expected log line would never appear, so the test skips rather than
  // fails.
  if (!sandbox.HideInstalledClientLibraries()) GTEST_SKIP() << "a client library is installed and cannot be hidden";
  const std::string job = sandbox.MakeJob("job.prn");
  sandbox.WriteTable("P\tlocalcopy.invalid\t" + sandbox.base() + "/out\t\r\n");

  const RouterRun run = sandbox.Run({job, "P"});

  EXPECT_EQ(run.exitCode, 0u);
  // A single log line shows the load failure ends the run before the table is used: there is no
  // send line and nothing is copied into out.
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Could not load qtlapi DLL, error 126"));
  EXPECT_TRUE(PathExists(job));
  EXPECT_FALSE(PathExists(sandbox.base() + "/out"));
  EXPECT_EQ(run.standardError, "");
}

TEST(RouterEntry, ClientLibraryWithoutTheEntryIsLoggedAndTheJobKept) {
  RouterSandbox sandbox(ClientLibrary::WithoutEntry);
  const std::string job = sandbox.MakeJob("job.prn");
  sandbox.WriteTable("P\tlocalcopy.invalid\t" + sandbox.base() + "/out\t\r\n");

  const RouterRun run = sandbox.Run({job, "P"});

  EXPECT_EQ(run.exitCode, 0u);
  // Here the library loads but lacks the entry, and this logs a different line from a failed load;
  // the job and the copy folder are still untouched.
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("GetProcAddress() error 127"));
  EXPECT_TRUE(PathExists(job));
  EXPECT_FALSE(PathExists(sandbox.base() + "/out"));
}

TEST(RouterEntry, MissingTableWritesNothingAndKeepsTheJob) {
  // A folder at the table's path is treated like no table at all: no log file is created and no
  // call is made.
  for (const bool tableIsAFolder : {false, true}) {
    SCOPED_TRACE(tableIsAFolder ? "a folder in the table's place" : "no table");
    RouterSandbox sandbox;
    const std::string job = sandbox.MakeJob("job.prn");
    if (tableIsAFolder) fs::create_directories(sandbox.tablePath());

    const RouterRun run = sandbox.Run({job, "P"});

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(PathExists(sandbox.logPath()));
    EXPECT_TRUE(PathExists(job));
    EXPECT_THAT(sandbox.Calls(), IsEmpty());
  }
}

TEST(RouterEntry, UnreadableTableIsLoggedWithTheReasonAndTheJobKept) {
  RouterSandbox sandbox;
  const std::string job = sandbox.MakeJob("job.prn");
  sandbox.WriteTable("P\t10.0.0.1\t20100\t5\r\n");
  // The log file is created beforehand and the sandbox opened to everyone, so the unprivileged run
  // can still write its log. Only the table is narrowed to its owner.
  WriteFileText(sandbox.logPath(), "");
  sandbox.OpenToEveryone();
  fs::permissions(sandbox.tablePath(), fs::perms::owner_read | fs::perms::owner_write);

  // The run as nobody makes the owner-only permissions apply, so the open fails and the log line
  // carries the reason text.
  const RouterRun run = sandbox.Run({job, "P"}, {}, /*asNobody=*/true);

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Error reading parameter file: Cannot open file \"" +
                                                 sandbox.tablePath() + "\". Access is denied"));
  EXPECT_TRUE(PathExists(job));
  EXPECT_THAT(sandbox.Calls(), IsEmpty());
}

TEST(RouterEntry, ArgumentsAfterThePrinterAreIgnored) {
  RouterSandbox sandbox;
  const std::string job = sandbox.MakeJob("job.prn");
  sandbox.WriteTable("P\t10.0.0.1\t20100\t5\r\n");

  // The third argument is the document title; the fourth and later ones must not change which
  // printer is routed.
  const RouterRun run = sandbox.Run({job, "P", "Document title", "more", "and more"});

  EXPECT_EQ(run.exitCode, 0u);
  // This is ASSERT, so indexing Calls()[0] below never reads past an empty list.
  ASSERT_EQ(sandbox.Calls().size(), 1u);
  EXPECT_EQ(sandbox.Calls()[0].id, "P");
  EXPECT_FALSE(PathExists(job));
}

TEST(RouterEntry, MissingJobFileIsSentAndLoggedWithTheLibrarysResult) {
  RouterSandbox sandbox;
  const std::string job = sandbox.base() + "/jobs/never-written.prn";
  sandbox.WriteTable("P\t10.0.0.1\t20100\t5\r\n");

  // No existence check stops the send of a job file that was never written; the library's result,
  // -5 here, is logged as it is returned.
  const RouterRun run = sandbox.Run({job, "P"});

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Sent " + job + " to 10.0.0.1:20100 for P, ret=-5"));
}

TEST(RouterEntry, JobFileThatIsAFolderIsNeitherCopiedNorRemoved) {
  RouterSandbox sandbox;
  const std::string job = sandbox.base() + "/jobs/a-folder";
  fs::create_directories(job + "/inside");
  // P has two rows, a copy and a send. A job that is a folder must reach neither, and the folder
  // and its content must stay.
  sandbox.WriteTable("P\tlocalcopy.invalid\t" + sandbox.base() + "/out\t\r\nP\t10.0.0.1\t1\t0\r\n");

  const RouterRun run = sandbox.Run({job, "P"});

  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_THAT(sandbox.LogMessages(), ElementsAre("Job file " + job + " is not a regular file; it is left in place"));
  EXPECT_TRUE(fs::is_directory(job + "/inside"));
  EXPECT_THAT(ListFolder(sandbox.base() + "/out"), IsEmpty());
  EXPECT_THAT(sandbox.Calls(), IsEmpty());
}

TEST(RouterEntry, ProgramCarriesItsVersionRecord) {
  VersionRecord record;
  // The version record is read from the program file itself, and it must hold the four file
  // version parts 1, 0, 9, 0 and the description.
  ASSERT_TRUE(ReadVersionRecord(ROUTER_PROGRAM, record));
  EXPECT_EQ(record.file[0], 1);
  EXPECT_EQ(record.file[1], 0);
  EXPECT_EQ(record.file[2], 9);
  EXPECT_EQ(record.file[3], 0);
  EXPECT_EQ(record.fileDescription, "64bit monitor Action");
}

}  // namespace
}  // namespace router_test
