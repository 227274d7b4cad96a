#pragma once
// One open port of the monitor and the job printing through it: the data
// goes to a hidden file in the monitor directory, which appears whole under
// its name when the job ends; then the port command (the job router) is
// started for it, not waited for, and the file is left to it.
#include <string>

#include "support/platform/file_publish.h"

namespace rdxmon {

class PortJob {
 public:
  explicit PortJob(std::wstring port) : port_(std::move(port)) {}

  // `printer` may be empty (Wine passes none): the printer on this port is
  // then asked of the spooler. False (last error set, logged) when the job
  // cannot be spooled anywhere: the spooler keeps it.
  bool Start(const std::wstring& printer, unsigned long jobId, const std::wstring& title);
  bool Write(const void* data, unsigned long size, unsigned long& written);
  // Publishes the job and starts the port command. A command that cannot
  // run keeps the job file (logged); the spooler's job is done either way.
  bool End();

 private:
  std::wstring port_;
  std::string printer_, title_, folder_, jobId_;
  platform::PendingFile file_;
  bool started_ = false;
  unsigned long writeError_ = 0;
};

}  // namespace rdxmon
