#pragma once
// The report for people (plain text) and for scripts (JSON).
#include <iosfwd>

#include "status/status_report.h"

void WriteStatusText(const StatusReport& report, std::ostream& out);
// One JSON object; the same figures as the text.
void WriteStatusJson(const StatusReport& report, std::ostream& out);
