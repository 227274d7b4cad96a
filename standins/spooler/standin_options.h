#pragma once
// The spooler stand-in's command line:
//   spooler-standin --out DIR [--address 127.0.0.1] [--port 20100]
//     [--port-file FILE] [--reply TEXT] [--fail KEY=STATUS]... [--max-clients N]
//     [--request-deadline SECONDS]
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// A request whose id or command (in decimal) equals `key` is answered with
// `status` and no body.
struct FailRule {
  std::string key;
  int32_t status = 0;
};

struct StandinOptions {
  std::string outFolder;
  std::string address = "127.0.0.1";
  uint16_t port = 20100;
  std::string portFile;
  std::string reply;
  std::vector<FailRule> failRules;
  int maxClients = 64;
  // From a connection's accept until its request (header and body) is
  // whole. The largest body the client library sends (2 GB) crosses a
  // gigabit LAN in about 20 s, so a real client on loopback or a LAN always
  // makes it; one that sends a byte now and then loses its place.
  int requestSeconds = 60;
};

// Reads argv; false with a message in `error` for a bad or missing option.
bool ParseOptions(int argc, char** argv, StandinOptions& options, std::string& error);

std::string UsageText();

}  // namespace standin
