// The request/reply protocol against a real TCP peer on loopback: frames
// byte for byte, command mapping, special ids, and every kind of reply.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/spoolclient/api_test_support.h"
#include "tests/spoolclient/fake_spooler.h"
#include "tests/spoolclient/qtlapi_loader.h"

namespace spooltest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts with an empty library log and cleared settings, so log assertions see only that
// test's calls.
class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Api();
    ClearLibraryLog();
    ClearSettings();
  }
};

// Byte i is (7i + 3) mod 256, giving 3, 10, 17 and so on. Because 7 is odd, the sequence repeats
// only every 256 bytes, so a shifted, dropped or duplicated byte changes the comparison.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return text;
}

TEST_F(ProtocolTest, WorkedExampleIsSentByteForByte) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 5, "hello")});
  const std::string body = Pattern(1000);
  const std::string path = MakeFile("job1000.bin", body);
  char out[100];
  int32_t length = sizeof out;
  // An input length of 0 makes the input argument a file path. Here it names the 1000-byte file,
  // and selector 2 is the last argument.
  EXPECT_EQ(Api().maicomm3("ABCD", spooler.server().c_str(), path.c_str(), 0, out, &length, 30, 2), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(out, 5), "hello");

  ASSERT_TRUE(spooler.WaitForRequests(1));
  const FakeRequest request = spooler.requests().at(0);
  std::string expected(64, '\0');
  // The header is 64 bytes: the wire command at 0 (selector 2 goes out as 3), the body length at 4
  // (1000 is 0x3E8), the id from 8, and at 52 the argument before the selector (30 is 0x1E). Every
  // other byte stays zero.
  expected.replace(0, 4, std::string("\x00\x00\x00\x03", 4));
  expected.replace(4, 4, std::string("\x00\x00\x03\xE8", 4));
  expected.replace(8, 4, "ABCD");
  expected.replace(52, 4, std::string("\x00\x00\x00\x1E", 4));
  EXPECT_EQ(request.header, expected);
  EXPECT_EQ(request.body, body);
  // A successful call writes nothing to the library log.
  EXPECT_TRUE(LibraryLogMessages().empty());
}

// The selector passed to maicomm3, and the command word expected at header offset 0.
struct CommandCase {
  int32_t exCommand;
  int32_t wireCommand;
};

class CommandMappingTest : public ProtocolTest, public ::testing::WithParamInterface<CommandCase> {};

// A nonzero input length makes the input a memory block. Its seven bytes go out as the body even
// though they spell a special id.
TEST_P(CommandMappingTest, MemoryBlockGoesOutUnderTheMappedCommand) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
  const std::string block = "ISSUE_Z";  // a block holding a special id is still data
  int32_t length = 16;
  char out[16];
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), block.data(), 7, out, &length, 5, GetParam().exCommand),
            0);
  ASSERT_TRUE(spooler.WaitForRequests(1));
  const FakeRequest request = spooler.requests().at(0);
  EXPECT_EQ(HeaderField(request.header, 0), GetParam().wireCommand);
  EXPECT_EQ(HeaderField(request.header, 4), 7);
  EXPECT_EQ(request.body, block);
}

// Negative values and 0 go out as 0, 1 becomes 2, and 2 becomes 3. Every other listed value, up to
// 8000, passes through unchanged.
INSTANTIATE_TEST_SUITE_P(AllSelectors, CommandMappingTest,
                         ::testing::Values(CommandCase{-5, 0}, CommandCase{0, 0}, CommandCase{1, 2},
                                           CommandCase{2, 3}, CommandCase{3, 3}, CommandCase{7, 7},
                                           CommandCase{11, 11}, CommandCase{4096, 4096}, CommandCase{8000, 8000}));

// Selectors 12 and 13 announce the full 10-byte input but send only the byte "X". The call returns
// -7 and leaves length at its input value. The log line shows 1 byte sent against a size of 10.
TEST_F(ProtocolTest, SingleXCommandsAnnounceTheInputButSendOneByte) {
  for (const int32_t exCommand : {12, 13}) {
    SCOPED_TRACE(exCommand);
    ClearLibraryLog();
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
    int32_t length = 16;
    char out[16];
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "0123456789", 10, out, &length, 5, exCommand), -7);
    ASSERT_TRUE(spooler.WaitForRequests(1));
    const FakeRequest request = spooler.requests().at(0);
    EXPECT_EQ(HeaderField(request.header, 0), exCommand);
    EXPECT_EQ(HeaderField(request.header, 4), 10);
    EXPECT_EQ(request.body, "X");
    EXPECT_THAT(LibraryLogMessages(), Contains("swin_spoolerswin_spooler: l1=1 Lsize=10"));
    EXPECT_EQ(length, 16);
  }
}

// input goes to maicomm3 with length 0. The other fields are the selector and the expected wire
// command, announced length and body.
struct SpecialCase {
  const char* input;
  int32_t exCommand;
  int32_t wireCommand;
  int32_t announced;
  const char* body;
};

class SpecialIdTest : public ProtocolTest, public ::testing::WithParamInterface<SpecialCase> {};

// With a zero input length, a recognised id replaces both the command the selector would give and
// the body.
TEST_P(SpecialIdTest, ReplacesWhatTheSelectorChose) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 2, "ok")});
  char out[16];
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), GetParam().input, 0, out, &length, 5,
                           GetParam().exCommand),
            0);
  ASSERT_TRUE(spooler.WaitForRequests(1));
  const FakeRequest request = spooler.requests().at(0);
  EXPECT_EQ(HeaderField(request.header, 0), GetParam().wireCommand);
  EXPECT_EQ(HeaderField(request.header, 4), GetParam().announced);
  EXPECT_EQ(request.body, GetParam().body);
  EXPECT_EQ(length, 2);
}

// ISSUE_Z goes out as 12 with one announced byte "X", QUERY_ALL as 11, QUERY_SEIRA as 14, and
// QUERY_VERSION as 4096 whether the selector is 1 or 8000.
INSTANTIATE_TEST_SUITE_P(
    AllIds, SpecialIdTest,
    ::testing::Values(SpecialCase{"ISSUE_Z", 2, 12, 1, "X"}, SpecialCase{"QUERY_ALL", 2, 11, 0, ""},
                      SpecialCase{"QUERY_SEIRA", 0, 14, 0, ""}, SpecialCase{"QUERY_VERSION", 1, 4096, 0, ""},
                      SpecialCase{"QUERY_VERSION", 8000, 4096, 0, ""},
                      // 8000 without a block sends the header only, whatever the input names.
                      SpecialCase{"/no/such/file", 8000, 8000, 0, ""}));

// Lowercase "issue_z" is not recognised, so it is opened as a path. The file does not exist, so
// the call gives -5 and logs nothing.
TEST_F(ProtocolTest, SpecialIdsAreCaseSensitiveAndOtherwiseAFilePath) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
  char out[16];
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "issue_z", 0, out, &length, 5, 0), -5);
  EXPECT_TRUE(LibraryLogMessages().empty());
}

// Each size is sent once from a file and, when nonzero, once from memory; a zero memory length
// would mean a path. All requests share one fake, so expected counts on from what is already
// recorded.
TEST_F(ProtocolTest, BodiesOfChunkBoundarySizesArriveWhole) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
  // Around the 2048-byte chunks the spooler was built for, and around the
  // 256 KiB blocks the library sends (several of them, more than a socket
  // buffer holds at once).
  for (const std::size_t size : {0u, 1u, 2047u, 2048u, 4096u, 4097u, 100000u, 262143u, 262144u, 262145u, 1048581u}) {
    SCOPED_TRACE(size);
    const std::string body = Pattern(size);
    const std::string path = MakeFile("body" + std::to_string(size), body);
    char out[4];
    int32_t length = sizeof out;
    std::size_t expected = spooler.requests().size() + 1;
    EXPECT_EQ(Api().maicomm3("F", spooler.server().c_str(), path.c_str(), 0, out, &length, 5, 2), 0);
    if (size > 0) {
      length = sizeof out;
      EXPECT_EQ(Api().maicomm3("M", spooler.server().c_str(), body.data(), static_cast<int32_t>(size), out, &length,
                               5, 2),
                0);
      ++expected;
    }
    ASSERT_TRUE(spooler.WaitForRequests(expected));
    const auto requests = spooler.requests();
    // Checks only the one or two requests this size produced.
    for (std::size_t i = requests.size() - (size > 0 ? 2 : 1); i < requests.size(); ++i) {
      EXPECT_EQ(HeaderField(requests[i].header, 4), static_cast<int32_t>(size));
      EXPECT_EQ(requests[i].body, body);
    }
  }
}

// A missing file gives -5 and a folder gives -6. Neither is logged.
TEST_F(ProtocolTest, InputFileFailuresAreMinusFiveAndSix) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
  char out[4];
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), (Root().path() + "/missing").c_str(), 0, out, &length,
                           5, 2),
            -5);
  // A folder cannot be opened as the body.
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), Root().path().c_str(), 0, out, &length, 5, 2), -6);
  EXPECT_TRUE(LibraryLogMessages().empty());
}

// 0x80000000 bytes is one more than the largest signed 32-bit length, so the size cannot be
// announced and the call returns -5.
TEST_F(ProtocolTest, FileLargerThanTheLengthFieldIsRefused) {
  // A sparse file: its size is read, no data is written or sent.
  const std::string path = Root().path() + "/huge.bin";
  WriteFileText(path, "");
  std::filesystem::resize_file(path, 0x80000000ULL);
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
  char out[4];
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), path.c_str(), 0, out, &length, 5, 2), -5);
  // The connection is made before the file is looked at, so the peer sees
  // one; not a byte of a request may follow it.
  ASSERT_TRUE(spooler.WaitForRequests(1));
  const auto requests = spooler.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The fake recorded a connection whose header came back empty.
  EXPECT_TRUE(requests[0].header.empty());
  EXPECT_TRUE(requests[0].body.empty());
}

// A 50-character id fills offsets 8 to 51 with its first 44 characters and no terminator.
// maicomm4's first two arguments land at 56 and 60, and the argument before the selector lands at
// 52.
TEST_F(ProtocolTest, IdsFillTheFieldWithoutTerminatorFromFortyFourCharacters) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
  const std::string id50 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(id50.size(), 50u);
  char out[4];
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm4(11, 22, id50.c_str(), spooler.server().c_str(), "QUERY_ALL", 0, out, &length, 9, 0), 0);
  ASSERT_TRUE(spooler.WaitForRequests(1));
  const std::string header = spooler.requests().at(0).header;
  EXPECT_EQ(header.substr(8, 44), id50.substr(0, 44));
  EXPECT_EQ(HeaderField(header, 52), 9);
  EXPECT_EQ(HeaderField(header, 56), 11);
  EXPECT_EQ(HeaderField(header, 60), 22);
}

TEST_F(ProtocolTest, ReplyIntoMemory) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 5, "abcde")});
  char out[100];
  std::memset(out, '#', sizeof out);
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), 0);
  EXPECT_EQ(length, 5);
  // Only the reply's five bytes are written. Byte 5 keeps its '#'.
  EXPECT_EQ(std::string(out, 6), "abcde#");  // not NUL-terminated

  spooler.SetBehaviour(FakeBehaviour{ReplyBytes(0, 0)});
  length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), 0);
  // An empty reply sets length to 0.
  EXPECT_EQ(length, 0);
}

// A length of 0 makes out the name of the reply file. The 5000-byte reply replaces the 9000 bytes
// already there instead of overwriting part of them.
TEST_F(ProtocolTest, ReplyIntoFileReplacesTheFile) {
  const std::string reply = Pattern(5000);
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 5000, reply)});
  const std::string target = MakeFile("reply.out", std::string(9000, 'z'));
  int32_t length = 0;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, const_cast<char*>(target.c_str()),
                           &length, 5, 0),
            0);
  EXPECT_EQ(length, 5000);
  EXPECT_EQ(ReadFileText(target), reply);

  spooler.SetBehaviour(FakeBehaviour{ReplyBytes(0, 0)});
  length = 0;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, const_cast<char*>(target.c_str()),
                           &length, 5, 0),
            0);
  EXPECT_TRUE(PathExists(target));
  // An empty reply leaves the file in place with no contents.
  EXPECT_EQ(ReadFileText(target), "");
}

TEST_F(ProtocolTest, ReplyTooLongForTheBufferLeavesItUntouched) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 300, std::string(300, 'r'))});
  char out[200];
  std::memset(out, '#', sizeof out);
  int32_t length = sizeof out;
  // 300 announced bytes exceed the capacity of 200, so the call returns -10. Length reports the
  // 300 needed and the buffer is untouched.
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), -10);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(std::string(out, sizeof out), std::string(200, '#'));
  EXPECT_THAT(LibraryLogMessages(), Contains("get_z_reply: needs 300 bytes, available 200"));
}

TEST_F(ProtocolTest, CutReplyKeepsWhatArrived) {
  const std::string partial = Pattern(100);
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 300, partial)});
  char out[400];
  int32_t length = sizeof out;
  // 300 are announced but 100 arrive before the close, so the call returns -9. Length still holds
  // 300, and the first 100 bytes are delivered.
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), -9);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(std::string(out, 100), partial);
  EXPECT_THAT(LibraryLogMessages(), Contains("get_z_reply missing bytes: 200"));

  const std::string target = Root().path() + "/cut.out";
  length = 0;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, const_cast<char*>(target.c_str()),
                           &length, 5, 0),
            -9);
  // In the file case the file holds exactly the 100 bytes that came.
  EXPECT_EQ(ReadFileText(target), partial);
}

TEST_F(ProtocolTest, ShortClosedAndSilentReplyHeaders) {
  char out[16];
  {
    FakeSpooler spooler(FakeBehaviour{std::string("\0\0\0\0", 4)});
    int32_t length = sizeof out;
    // A four-byte reply header is short: -8, and length is unchanged.
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), -8);
    EXPECT_EQ(length, 16);
    EXPECT_THAT(LibraryLogMessages(), Contains("get_z_reply.x_recv() ret=4"));
  }
  ClearLibraryLog();
  {
    FakeSpooler spooler(FakeBehaviour{""});
    int32_t length = sizeof out;
    // With 0 as the argument before the selector, an empty reply still ends in -8, and the log
    // shows s2=0 and a receive of 0 bytes.
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 0, 0), -8);
    EXPECT_THAT(LibraryLogMessages(), Contains("s2=0"));
    EXPECT_THAT(LibraryLogMessages(), Contains("get_z_reply.x_recv() ret=0"));
  }
  ClearLibraryLog();
  {
    FakeBehaviour silent;
    silent.silent = true;
    FakeSpooler spooler(silent);
    int32_t length = sizeof out;
    // A value of 1 bounds the wait. The silent peer lets select time out, and the receive reports
    // -2.
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 1, 0), -8);
    EXPECT_THAT(LibraryLogMessages(), Contains("x_recv.select() timeout"));
    EXPECT_THAT(LibraryLogMessages(), Contains("get_z_reply.x_recv() ret=-2"));
  }
}

TEST_F(ProtocolTest, SpoolerStatusPassesThroughUnchanged) {
  for (const int32_t status : {7, -3, 100069, 210061}) {
    SCOPED_TRACE(status);
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(status, 50, std::string(50, 'x'))});
    char out[100];
    int32_t length = sizeof out;
    // A nonzero status becomes the return value as sent. The 50-byte body is not delivered and
    // length keeps its capacity of 100.
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), status);
    EXPECT_EQ(length, 100);
    EXPECT_THAT(LibraryLogMessages(), Contains("get_z_reply.ntohl() ret=" + std::to_string(status)));
  }
}

TEST_F(ProtocolTest, NegativeOrHugeReplyLengthsCannotOverflow) {
  char out[100];
  std::memset(out, '#', sizeof out);
  {
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, -5, "abc")});
    int32_t length = sizeof out;
    // A negative announced length is treated like a bad header (-8), and length is not changed.
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), -8);
    EXPECT_EQ(length, 100);
  }
  {
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0x7FFFFFFF, "abc")});
    int32_t length = sizeof out;
    // 0x7FFFFFFF exceeds the capacity of 100, so the call returns -10 with the buffer untouched
    // and no overflow in the size check.
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), -10);
    EXPECT_EQ(length, 0x7FFFFFFF);
    EXPECT_EQ(std::string(out, sizeof out), std::string(100, '#'));
  }
  {
    // A file reply announced huge but cut: the file holds what came.
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0x7FFFFFFF, "0123456789")});
    const std::string target = Root().path() + "/huge.out";
    int32_t length = 0;
    EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, const_cast<char*>(target.c_str()),
                             &length, 5, 0),
              -9);
    EXPECT_EQ(ReadFileText(target), "0123456789");
  }
}

// With a null out and length 0, a nonzero status 7 is returned directly. Status 0 makes the
// library create a reply file from the null name, which fails with -13 and two log lines.
TEST_F(ProtocolTest, RouterCallDeliversTheJobAndReportsTheReply) {
  const std::string job = Pattern(10000);
  const std::string path = MakeFile("job.spl", job);
  {
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(7, 0)});
    int32_t length = 0;
    EXPECT_EQ(Api().maicomm3("Invoices", spooler.server().c_str(), path.c_str(), 0, nullptr, &length, 60, 2), 7);
    ASSERT_TRUE(spooler.WaitForRequests(1));
    EXPECT_EQ(spooler.requests().at(0).body, job);
  }
  ClearLibraryLog();
  {
    FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 0)});
    int32_t length = 0;
    EXPECT_EQ(Api().maicomm3("Invoices", spooler.server().c_str(), path.c_str(), 0, nullptr, &length, 60, 2), -13);
    ASSERT_TRUE(spooler.WaitForRequests(1));
    EXPECT_EQ(spooler.requests().at(0).body, job);
    const auto messages = LibraryLogMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[0], HasSubstr("get_z_reply.CreateFile() error "));
    EXPECT_EQ(messages[1], "get_z_reply.CreateFile() failed for (null)");
  }
}

TEST_F(ProtocolTest, ForceBreakSendsWithoutReadingAndIsNotInherited) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 3, "abc")});
  char out[16];
  int32_t length = sizeof out;
  // A leading '!' is removed from the id, which is sent as "ABC". The request goes out, no reply
  // is read, the call returns -11 and length stays 16.
  EXPECT_EQ(Api().maicomm3("!ABC", spooler.server().c_str(), "payload", 7, out, &length, 5, 2), -11);
  EXPECT_EQ(length, 16);
  ASSERT_TRUE(spooler.WaitForRequests(1));
  EXPECT_EQ(spooler.requests().at(0).header.substr(8, 4), std::string("ABC\0", 4));
  EXPECT_EQ(spooler.requests().at(0).body, "payload");
  EXPECT_THAT(LibraryLogMessages(), Contains("swin_spooler: force_break"));
  // The next call reads its reply as usual.
  EXPECT_EQ(Api().maicomm3("ABC", spooler.server().c_str(), "payload", 7, out, &length, 5, 2), 0);
  EXPECT_EQ(length, 3);
}

TEST_F(ProtocolTest, EveryEntryFramesItsArguments) {
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 40, std::string(40, 'q'))});
  const std::string server = spooler.server();
  char out[100];
  // By-value capacity: the reply's length is not returned.
  EXPECT_EQ(Api().maicomm("A", server.c_str(), "data", 4, out, 100), 0);
  EXPECT_EQ(Api().maicomm2("B", server.c_str(), "data", 4, out, 100, 17), 0);
  EXPECT_EQ(Api().maicomm2sc("C", server.c_str(), "data", 4, out, 100, 18), 0);
  int32_t length = 100;
  // maicomm4sc's selector 1 goes out as 2, and its first two arguments land at 56 and 60.
  EXPECT_EQ(Api().maicomm4sc(5, 6, "D", server.c_str(), "data", 4, out, &length, 19, 1), 0);
  EXPECT_EQ(length, 40);
  ASSERT_TRUE(spooler.WaitForRequests(4));
  const auto requests = spooler.requests();
  EXPECT_EQ(HeaderField(requests[0].header, 52), 0);
  EXPECT_EQ(HeaderField(requests[0].header, 0), 0);
  EXPECT_EQ(HeaderField(requests[1].header, 52), 17);
  EXPECT_EQ(HeaderField(requests[2].header, 52), 18);
  EXPECT_EQ(HeaderField(requests[3].header, 0), 2);
  EXPECT_EQ(HeaderField(requests[3].header, 52), 19);
  EXPECT_EQ(HeaderField(requests[3].header, 56), 5);
  EXPECT_EQ(HeaderField(requests[3].header, 60), 6);
  // A null bufsize counts as a capacity of 0: the reply goes to the file named by output.
  const std::string target = Root().path() + "/nullsize.out";
  // A null length pointer acts as capacity 0, so out names the reply file.
  EXPECT_EQ(Api().maicomm3("E", server.c_str(), "data", 4, const_cast<char*>(target.c_str()), nullptr, 5, 0), 0);
  EXPECT_EQ(ReadFileText(target), std::string(40, 'q'));
}

TEST_F(ProtocolTest, PeerThatStopsReadingCannotRaiseSigpipe) {
  DefaultSigpipe sigpipeKills;
  FakeBehaviour closes;
  // The fake reads only the header and then closes. An 8 MiB block exceeds what socket buffers
  // hold, so the library keeps sending to a closed peer.
  closes.closeAfterBodyBytes = 0;
  FakeSpooler spooler(closes);
  const std::string block(8 << 20, 'b');
  char out[16];
  int32_t length = sizeof out;
  // With SIGPIPE at its default, a signal raised by those sends would end the test process.
  // Instead the call must return -7.
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), block.data(), static_cast<int32_t>(block.size()), out,
                           &length, 5, 0),
            -7);
}

TEST_F(ProtocolTest, SocketsAboveDescriptor1023Work) {
  // Descriptors up to 1100 are taken first, so the sockets made below get numbers above 1023,
  // beyond what a standard fd_set holds.
  DescriptorFlood flood(1100);
  if (!flood.ok()) GTEST_SKIP() << "cannot raise the open-file limit above 1100";
  FakeSpooler spooler(FakeBehaviour{ReplyBytes(0, 2, "ok")});
  char out[16];
  int32_t length = sizeof out;
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), "QUERY_VERSION", 0, out, &length, 5, 0), 0);
  EXPECT_EQ(length, 2);
  length = sizeof out;
  // A 5000-byte memory block is sent on the high-numbered socket as well.
  EXPECT_EQ(Api().maicomm3("ID", spooler.server().c_str(), std::string(5000, 'd').c_str(), 5000, out, &length, 5, 0),
            0);
}

}  // namespace
}  // namespace spooltest
