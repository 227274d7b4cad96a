#pragma once
// Reads a daily log line by line in fixed blocks, so that memory stays the
// same however long the log is.
#include <functional>
#include <string>
#include <string_view>

// Calls `onLine` for every line of the log at `path`, without its CR LF. A
// line longer than 64 KiB is passed cut to that length (it is no line the
// router writes). The log is opened regular-only: a link, FIFO or device in
// its place (the folder is group-writable) is refused, never waited on.
// False with the last error set when the file cannot be opened or read
// (2 when there is none).
bool ForEachLogLine(const std::string& path, const std::function<void(std::string_view)>& onLine);
