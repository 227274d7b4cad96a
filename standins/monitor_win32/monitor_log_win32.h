#pragma once
// The monitor's log: one line per failure or kept job, in the folder where
// the operator reads the router's daily log.
#include <string>

namespace rdxmon {

// Appends "<date time> <text>\r\n" to Corvanta\Stampline\rdx32mon<date>.txt
// of the common data folder. Never fails visibly; several processes may
// write at once.
void MonitorLog(const std::string& text);

}  // namespace rdxmon
