/*
 * Streams a log through one fixed 64 KiB buffer and hands each line to the callback as soon as its
 * newline is seen. Only a line cut by a block boundary is copied into a side string, so memory is
 * bounded by the buffer and the longest kept line.
 */
#include "status/log_reader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/platform/file_handle.h"
#include "support/platform/file_io.h"

namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kLongestLine = 64 * 1024;
}  // namespace

bool ForEachLogLine(const std::string& path, const std::function<void(std::string_view)>& onLine) {
  platform::FileHandle file;
  if (!platform::OpenRegularForRead(path, file)) return false;
  std::vector<char> block(kBlockSize);
  std::string pending;  // the start of a line that a block boundary cut
  bool overlong = false;
  // Strips one trailing CR, so CR LF logs read like LF ones, even when the CR ended one block and
  // the LF began the next.
  auto finish = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    onLine(line);
  };
  uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (!platform::ReadAt(file.get(), offset, block.data(), block.size(), got)) return false;
    offset += got;
    std::string_view data(block.data(), got);
    while (!data.empty()) {
      const std::size_t end = data.find('\n');
      const std::string_view piece = data.substr(0, end);
      // A line lying wholly inside this block goes straight to the callback as a view into the
      // buffer, with no copy.
      if (pending.empty() && !overlong && end != std::string_view::npos) {
        finish(piece);
      } else if (!overlong) {
        // Takes only what still fits under kLongestLine: with 65,000 bytes pending, only 536 more
        // are taken. Once the limit is hit, the rest of the line is dropped up to its newline.
        pending.append(piece.substr(0, kLongestLine - std::min(kLongestLine, pending.size())));
        if (pending.size() >= kLongestLine) overlong = true;
      }
      if (end == std::string_view::npos) break;
      // A line built from pieces ends here, and both pending and overlong are reset so the next
      // line starts clean.
      if (!pending.empty() || overlong) {
        finish(pending);
        pending.clear();
        overlong = false;
      }
      data.remove_prefix(end + 1);
    }
    // A short read means end of file; a file whose size is a whole number of blocks ends on the
    // following zero-byte read.
    if (got < block.size()) break;
  }
  // A last line with no newline is still passed on, while a file ending in a newline adds no empty
  // line.
  if (!pending.empty()) finish(pending);
  return true;
}
