// A fixed amount of work by one sender, for timing whole processes side by
// side (one sender against another, turn about): the same stand-in start
// and clean-up in each, so the difference is the senders'.
//   bench_spoolclient_run query-library|query-plain COUNT [--library=PATH]
//   bench_spoolclient_run body-library|body-plain2048|body-sendfile COUNT --body=FILE [--library=PATH]
// The body file is made beforehand (see --make-body=FILE --mb=N), so its
// writing is not timed. With --port=P the requests go to a stand-in already
// listening on 127.0.0.1:P, so that only the sender's own work is in the
// process timed (it then keeps what it receives: for small requests only).
// Prints how many exchanges succeeded; exits 1 when any failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/spoolclient/plain_senders.h"
#include "bench/spoolclient/standin_child.h"
#include "spoolclient/qtlapi.h"
#include "support/platform/shared_library.h"

namespace spoolbench {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::string sender;
  long count = 0;
  std::string body;
  std::string library = QTLAPI_LIBRARY_PATH;
  std::string makeBody;
  std::size_t megabytes = 256;
  uint16_t port = 0;  // a running stand-in's; 0 starts one
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--body=", 0) == 0) {
      options.body = arg.substr(7);
    } else if (arg.rfind("--library=", 0) == 0) {
      options.library = arg.substr(10);
    } else if (arg.rfind("--make-body=", 0) == 0) {
      options.makeBody = arg.substr(12);
    } else if (arg.rfind("--port=", 0) == 0) {
      options.port = static_cast<uint16_t>(std::strtoul(arg.c_str() + 7, nullptr, 10));
    } else if (arg.rfind("--mb=", 0) == 0) {
      options.megabytes = std::strtoul(arg.c_str() + 5, nullptr, 10);
    } else if (positional == 0) {
      options.sender = arg;
      ++positional;
    } else if (positional == 1) {
      options.count = std::strtol(arg.c_str(), nullptr, 10);
      ++positional;
    } else {
      return false;
    }
  }
  if (!options.makeBody.empty()) return true;
  return options.count > 0 && (options.sender.rfind("query-", 0) == 0 || !options.body.empty());
}

int Run(const Options& options) {
  const std::string work = "/dev/shm/bench-spoolclient-run-" + std::to_string(std::random_device{}());
  fs::create_directories(work + "/var/lib");
  ::setenv("CORVANTA_ROOT", work.c_str(), 1);  // the library's log goes here
  platform::SharedLibrary library;
  qtlapi_maicomm3_fn maicomm3 = nullptr;
  if (options.sender.find("library") != std::string::npos) {
    if (!library.Load(options.library)) {
      std::fprintf(stderr, "cannot load %s\n", options.library.c_str());
      return 2;
    }
    maicomm3 = reinterpret_cast<qtlapi_maicomm3_fn>(library.Symbol("_maicomm3"));
  }
  long succeeded = 0;
  {
    std::unique_ptr<Standin> standin;
    uint16_t port = options.port;
    if (port == 0) {
      standin = std::make_unique<Standin>(work + "/standin");
      port = standin->port();
    }
    if (port == 0) {
      std::fprintf(stderr, "the stand-in did not start\n");
      return 2;
    }
    const std::string server = "127.0.0.1:" + std::to_string(port);
    for (long i = 0; i < options.count; ++i) {
      char reply[64];
      int32_t length = sizeof reply;
      int32_t result = -1;
      if (options.sender == "query-library") {
        result = maicomm3("bench", server.c_str(), "QUERY_VERSION", 0, reply, &length, 5, 0);
      } else if (options.sender == "query-plain") {
        result = PlainQueryVersion(port);
      } else if (options.sender == "body-library") {
        result = maicomm3("bench", server.c_str(), options.body.c_str(), 0, reply, &length, 60, 2);
      } else if (options.sender == "body-plain2048") {
        result = PlainSendFile(options.body, port, PlainMethod::Send2048);
      } else if (options.sender == "body-sendfile") {
        result = PlainSendFile(options.body, port, PlainMethod::Sendfile);
      } else {
        std::fprintf(stderr, "unknown sender %s\n", options.sender.c_str());
        return 2;
      }
      if (result == 0) ++succeeded;
      if (standin != nullptr && options.sender.rfind("body-", 0) == 0) standin->ForgetBodies();
    }
  }
  std::error_code error;
  fs::remove_all(work, error);
  std::printf("%s: %ld of %ld succeeded\n", options.sender.c_str(), succeeded, options.count);
  return succeeded == options.count ? 0 : 1;
}

}  // namespace
}  // namespace spoolbench

int main(int argc, char** argv) {
  spoolbench::Options options;
  if (!spoolbench::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s query-library|query-plain|body-library|body-plain2048|body-sendfile COUNT "
                 "[--body=FILE] [--library=PATH] [--port=P]\n       %s --make-body=FILE [--mb=256]\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (!options.makeBody.empty()) {
    spoolbench::MakeBodyFile(options.makeBody, options.megabytes << 20);
    return 0;
  }
  return spoolbench::Run(options);
}
