#pragma once
// The spooler stand-in as a child process on a free loopback port, storing
// what it receives below a folder; stopped when its owner goes away.
#include <cstdint>
#include <string>

#include "support/platform/child_process.h"

namespace spoolbench {

class Standin {
 public:
  explicit Standin(const std::string& folder);
  uint16_t port() const { return port_; }
  int pid() const { return child_.pid(); }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  // Drops the stored bodies, so repeated large sends do not fill the disk.
  void ForgetBodies();

 private:
  std::string folder_;
  platform::ChildProcess child_;
  uint16_t port_ = 0;
};

// A file of `size` pseudo-random bytes (the same bytes for every run).
void MakeBodyFile(const std::string& path, std::size_t size);

}  // namespace spoolbench
