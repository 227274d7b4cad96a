#pragma once
// How long ago a file was last written, by the system's real clock (not the
// test seam of clock.h: a file's time stamp comes from the real one).
#include <cstdint>
#include <string>

namespace platform {

// Seconds since the entry at `path` (a link itself, not what it names) was
// last modified; never negative. False (last error set) when it cannot be
// read.
bool GetFileAgeSeconds(const std::string& path, int64_t& seconds);

}  // namespace platform
