#pragma once
// The spooler of the machine the tool runs on: CUPS on Linux
// (spooler_cups.h), the Windows spooler on Windows (spooler_winspool.cpp).
#include <memory>

#include "setup/spooler.h"

namespace setup {

std::unique_ptr<Spooler> CreateSystemSpooler();

}  // namespace setup
