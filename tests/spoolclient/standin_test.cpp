// The spooler stand-in as the demo and the end-to-end tests use it: a
// separate process on a free loopback port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/platform/child_process.h"
#include "tests/spoolclient/api_test_support.h"
#include "tests/spoolclient/fake_spooler.h"
#include "tests/spoolclient/qtlapi_loader.h"
#include "tests/spoolclient/standin_process.h"

namespace spooltest {
namespace {

using ::testing::HasSubstr;

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Api();
    ClearSettings();
  }
};

TEST_F(StandinTest, StoresEachRequestAndAnswersWithTheConfiguredReply) {
  const std::string out = Root().MakeFolder("standin-store");
  StandinProcess standin(out, {"--reply", "ab;cdefg"});
  ASSERT_TRUE(standin.started());
  // The port file holds the port and then a newline, which is the form the constructor waits for.
  EXPECT_EQ(ReadFileText(out + ".standin/port"), std::to_string(standin.port()) + "\n");

  std::string job(100000, '\0');
  // Because 13 is odd, i * 13 cycles through all 256 byte values, zero included, so the body
  // comparison checks that binary data survives byte for byte.
  for (std::size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>(i * 13);
  const std::string path = MakeFile("standin.job", job);
  char reply[64];
  // length is in-out: the buffer capacity going in and the reply length coming out, which is why
  // it is reset before the second call.
  int32_t length = sizeof reply;
  EXPECT_EQ(Api().maicomm4(5, 6, "Invoices", standin.server().c_str(), path.c_str(), 0, reply, &length, 30, 2), 0);
  EXPECT_EQ(std::string(reply, static_cast<std::size_t>(length)), "ab;cdefg");
  const std::string header = standin.WaitForHeaderFile(1);
  // The header file records the call's own arguments: 5, 6, "Invoices" and 30 come back as
  // stationId, requestId, id and timeout.
  EXPECT_EQ(HeaderValue(header, "command"), "3");
  EXPECT_EQ(HeaderValue(header, "id"), "Invoices");
  EXPECT_EQ(HeaderValue(header, "length"), "100000");
  EXPECT_EQ(HeaderValue(header, "timeout"), "30");
  EXPECT_EQ(HeaderValue(header, "stationId"), "5");
  EXPECT_EQ(HeaderValue(header, "requestId"), "6");
  EXPECT_EQ(HeaderValue(header, "received"), "100000");
  EXPECT_EQ(HeaderValue(header, "complete"), "1");
  EXPECT_EQ(HeaderValue(header, "status"), "0");
  // Each request gets the next six-digit number, and its body file holds exactly the bytes
  // received.
  EXPECT_EQ(ReadFileText(out + "/000001.body"), job);

  length = sizeof reply;
  EXPECT_EQ(Api().maicomm3("Second", standin.server().c_str(), "ISSUE_Z", 0, reply, &length, 30, 0), 0);
  EXPECT_EQ(HeaderValue(standin.WaitForHeaderFile(2), "command"), "12");
  EXPECT_EQ(ReadFileText(out + "/000002.body"), "X");
  EXPECT_THAT(standin.Output(), HasSubstr("000002 command=12 id=Second length=1 received=1 status=0"));
}

TEST_F(StandinTest, FailRulesMatchIdOrCommand) {
  StandinProcess standin(Root().MakeFolder("standin-fail"),
                         {"--reply", "fine", "--fail", "Broken=7", "--fail", "4096=-42"});
  ASSERT_TRUE(standin.started());
  char reply[16];
  int32_t length = sizeof reply;
  EXPECT_EQ(Api().maicomm3("Broken", standin.server().c_str(), "QUERY_ALL", 0, reply, &length, 5, 0), 7);
  // The id "Other" matches no rule, so the -42 comes from the 4096 rule matching this query's
  // command.
  EXPECT_EQ(Api().maicomm3("Other", standin.server().c_str(), "QUERY_VERSION", 0, reply, &length, 5, 0), -42);
  // A request that matches neither rule is answered normally with the --reply text.
  EXPECT_EQ(Api().maicomm3("Other", standin.server().c_str(), "QUERY_ALL", 0, reply, &length, 5, 0), 0);
  EXPECT_EQ(std::string(reply, static_cast<std::size_t>(length)), "fine");
  EXPECT_EQ(HeaderValue(standin.WaitForHeaderFile(1), "status"), "7");
}

TEST_F(StandinTest, ReusedFolderKeepsEarlierRequests) {
  const std::string out = Root().MakeFolder("standin-reuse");
  WriteFileText(out + "/000001.body", "earlier");
  StandinProcess standin(out);
  ASSERT_TRUE(standin.started());
  char reply[4];
  int32_t length = sizeof reply;
  EXPECT_EQ(Api().maicomm3("New", standin.server().c_str(), "abc", 3, reply, &length, 5, 0), 0);
  EXPECT_EQ(HeaderValue(standin.WaitForHeaderFile(2), "id"), "New");
  EXPECT_EQ(ReadFileText(out + "/000001.body"), "earlier");
  EXPECT_EQ(ReadFileText(out + "/000002.body"), "abc");
}

TEST_F(StandinTest, ServesMoreClientsThanSlotsWithoutLosingAny) {
  const std::string out = Root().MakeFolder("standin-many");
  // Twenty concurrent clients against two slots, so most of them have to wait their turn rather
  // than be refused.
  StandinProcess standin(out, {"--max-clients", "2", "--reply", "ok"});
  ASSERT_TRUE(standin.started());
  const std::string server = standin.server();
  const std::string body(50000, 'm');
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 20; ++c) {
    // The threads capture by reference; server and body outlive them because every thread is
    // joined below.
    clients.emplace_back([&]() {
      char reply[4];
      int32_t length = sizeof reply;
      if (Api().maicomm3("Many", server.c_str(), body.data(), static_cast<int32_t>(body.size()), reply, &length, 30,
                         0) != 0) {
        ++wrong;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int n = 1; n <= 20; ++n) {
    // Streaming n labels a failure with the request number that went missing or arrived short.
    EXPECT_EQ(HeaderValue(standin.WaitForHeaderFile(n), "received"), "50000") << n;
  }
}

// Idle connections, more than there are slots, neither keep a real client
// out nor make it wait for their time-out.
TEST_F(StandinTest, IdleConnectionsDoNotKeepAClientOut) {
  const std::string out = Root().MakeFolder("standin-idle");
  StandinProcess standin(out, {"--max-clients", "4", "--reply", "ok"});
  ASSERT_TRUE(standin.started());
  std::vector<std::unique_ptr<RawConnection>> idle;
  // There are 70 silent connections against 4 slots; the real call below must still be answered
  // within its 5-second timeout.
  for (int i = 0; i < 70; ++i) idle.push_back(std::make_unique<RawConnection>(static_cast<uint16_t>(standin.port())));
  // One that sent half a header holds no slot either.
  ASSERT_TRUE(idle.back()->Send(std::string(30, 'h')));
  char reply[4];
  int32_t length = sizeof reply;
  EXPECT_EQ(Api().maicomm3("Real", standin.server().c_str(), "QUERY_VERSION", 0, reply, &length, 5, 0), 0);
  EXPECT_EQ(std::string(reply, static_cast<std::size_t>(length)), "ok");
}

// Under a low descriptor limit, more idle connections than it allows (the
// rest queue in the listen backlog) still leave room for a real client: the
// oldest idle one makes way, whether the stand-in's own count of its
// descriptors holds or some were already taken when it started.
TEST_F(StandinTest, IdleConnectionsBeyondTheDescriptorLimitDoNotKeepAClientOut) {
  const std::string taken = MakeFile("standin-taken", "");
  // Descriptors the shell opens and the stand-in inherits (one statement
  // each: bash keeps only some of several on one exec line).
  std::string redirections;
  for (int fd = 10; fd < 30; ++fd) redirections += "exec " + std::to_string(fd) + "<" + taken + "; ";
  const struct {
    const char* folder;
    std::vector<std::string> launcher;
  } cases[] = {
      {"standin-nofile", {"prlimit", "--nofile=48:48"}},
      {"standin-nofile-taken",
       {"prlimit", "--nofile=48:48", "bash", "-c", redirections + "exec \"$@\"", "bash"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    StandinProcess standin(Root().MakeFolder(c.folder), {"--max-clients", "2", "--reply", "ok"}, c.launcher);
    ASSERT_TRUE(standin.started());
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 64; ++i) idle.push_back(std::make_unique<RawConnection>(static_cast<uint16_t>(standin.port())));
    // The reply is zeroed and only its first two bytes compared, so the check does not depend on
    // length.
    char reply[4] = {};
    int32_t length = sizeof reply;
    EXPECT_EQ(Api().maicomm3("Real", standin.server().c_str(), "QUERY_VERSION", 0, reply, &length, 5, 0), 0);
    EXPECT_EQ(std::string(reply, 2), "ok");
  }
}

// Clients that send a whole header and then a byte now and then hold their
// slots only until the request deadline; a real call is answered once it
// has passed.
TEST_F(StandinTest, TricklingClientsLoseTheirSlotsAtTheRequestDeadline) {
  const std::string out = Root().MakeFolder("standin-trickle");
  StandinProcess standin(out, {"--max-clients", "2", "--reply", "ok", "--request-deadline", "1"});
  ASSERT_TRUE(standin.started());
  // In the 64-byte header these tests build, byte 7 holds the announced body length and the id
  // starts at offset 8.
  std::string header(64, '\0');
  header[7] = 100;  // 100 body bytes announced
  header.replace(8, 7, "Trickle");
  std::vector<std::unique_ptr<RawConnection>> tricklers;
  for (int i = 0; i < 2; ++i) {
    tricklers.push_back(std::make_unique<RawConnection>(static_cast<uint16_t>(standin.port())));
    ASSERT_TRUE(tricklers.back()->Send(header));
  }
  // Each holds a slot once its body file exists.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both body files existing shows that both tricklers hold the two slots before the trickling
  // starts.
  while (!(PathExists(out + "/000001.body") && PathExists(out + "/000002.body")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Eight 200 ms ticks make 1.6 s, which passes the 1-second --request-deadline. Each tick sends a
  // byte, so neither connection is ever idle.
  for (int tick = 0; tick < 8; ++tick) {
    for (auto& trickler : tricklers) trickler->Send("b");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  char reply[4] = {};
  int32_t length = sizeof reply;
  EXPECT_EQ(Api().maicomm3("Real", standin.server().c_str(), "QUERY_VERSION", 0, reply, &length, 5, 0), 0);
  EXPECT_EQ(std::string(reply, 2), "ok");
  // The first trickler's request was cut off at the deadline, so it is recorded as incomplete.
  EXPECT_EQ(HeaderValue(standin.WaitForHeaderFile(1), "complete"), "0");
}

// The id is the client's bytes: a line break in it must not forge fields of
// the header file or lines of the report.
TEST_F(StandinTest, IdCannotForgeHeaderFields) {
  const std::string out = Root().MakeFolder("standin-forge");
  StandinProcess standin(out);
  ASSERT_TRUE(standin.started());
  char reply[4];
  int32_t length = sizeof reply;
  EXPECT_EQ(Api().maicomm3("Q\ncomplete=1\nstatus=0\\", standin.server().c_str(), "QUERY_VERSION", 0, reply,
                           &length, 5, 0),
            0);
  const std::string header = standin.WaitForHeaderFile(1);
  // A line break is stored as \x0a and a backslash as \x5c, so the id stays on a single line.
  EXPECT_EQ(HeaderValue(header, "id"), "Q\\x0acomplete=1\\x0astatus=0\\x5c");
  // A fixed count of line breaks shows that no extra fields were injected into the header file.
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 10);
  EXPECT_THAT(standin.Output(), HasSubstr(" id=Q\\x0acomplete=1\\x0astatus=0\\x5c length=0"));
}

TEST_F(StandinTest, StopsCleanlyOnSigtermWithAClientMidBody) {
  const std::string out = Root().MakeFolder("standin-stop");
  StandinProcess standin(out);
  ASSERT_TRUE(standin.started());
  // A client that announces 100 body bytes, sends 10 and waits.
  RawConnection client(static_cast<uint16_t>(standin.port()));
  ASSERT_TRUE(client.connected());
  std::string request(64, '\0');
  request[7] = 100;
  request.replace(8, 4, "Slow");
  ASSERT_TRUE(client.Send(request + "0123456789"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Stop is called only once the 10 bytes are on disk, so SIGTERM arrives while the body is still
  // incomplete.
  while (ReadFileText(out + "/000001.body").size() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  uint32_t exitCode = 99;
  ASSERT_TRUE(standin.Stop(exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(client.ReceiveUntilClosed(), "");  // cut, not answered
  const std::string header = ReadFileText(out + "/000001.header");
  EXPECT_EQ(HeaderValue(header, "id"), "Slow");
  EXPECT_EQ(HeaderValue(header, "received"), "10");
  EXPECT_EQ(HeaderValue(header, "complete"), "0");
  EXPECT_EQ(ReadFileText(out + "/000001.body"), "0123456789");
  EXPECT_THAT(standin.Output(), HasSubstr("spooler-standin stopped"));
}

TEST_F(StandinTest, RejectsBadCommandLines) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--out"}, {"--out", "x", "--port", "70000"}, {"--out", "x", "--fail", "nostatus"},
        {"--out", "x", "--bogus", "1"}}) {
    std::vector<std::string> argv = {SPOOLER_STANDIN_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::ChildProcess child;
    platform::ChildProcessOptions options;
    options.standardError = Root().path() + "/standin-usage.txt";
    ASSERT_TRUE(child.Start(argv, options));
    uint32_t exitCode = 0;
    ASSERT_TRUE(child.Wait(10000, &exitCode));
    // Every bad command line ends with exit status 2 and the usage text on stderr.
    EXPECT_EQ(exitCode, 2u);
    EXPECT_THAT(ReadFileText(options.standardError), HasSubstr("usage: spooler-standin --out DIR"));
  }
}

}  // namespace
}  // namespace spooltest
