#pragma once
// What a send's result code means, in the words of the troubleshooting guide.
#include <cstdint>

// One short sentence; never empty.
const char* ResultMeaning(int32_t result);
