#pragma once
// What one log line means to an operator, for a list of a day's lines.
#include <string>

#include "status/log_line.h"

struct LineMeaning {
  std::string text;
  bool needsAttention = false;  // a failed send, a kept job, an unknown printer...
};

LineMeaning DescribeLogLine(const LogLine& line);
