#pragma once
// The records of the routing table that a job goes to, as the steps of its
// delivery: the printer's own records in table order, or, when it has none,
// the fallback records, each as a spooler send.
#include <string_view>
#include <vector>

#include "router/held_companion.h"
#include "support/ansi_split.h"

std::vector<HeldStep> SelectSteps(std::string_view table, const AnsiString& printerName);
