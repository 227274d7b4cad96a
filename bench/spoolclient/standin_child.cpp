#include "bench/spoolclient/standin_child.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "support/platform/files.h"

namespace spoolbench {

namespace fs = std::filesystem;

Standin::Standin(const std::string& folder) : folder_(folder) {
  fs::create_directories(folder);
  const std::string portFile = folder + "/port";
  platform::ChildProcessOptions options;
  options.standardOutput = "/dev/null";
  child_.Start({SPOOLER_STANDIN_PATH, "--out", folder + "/received", "--port", "0", "--port-file", portFile},
               options);
  // Polls at most 1000 times, 10 ms apart (about ten seconds); if no port appears, port_ stays 0,
  // which callers check.
  for (int i = 0; i < 1000 && port_ == 0; ++i) {
    std::string text;
    // Only a line ending in a newline counts, so a port file still being written is not parsed.
    if (platform::ReadWholeFile(portFile, text) && !text.empty() && text.back() == '\n') {
      port_ = static_cast<uint16_t>(std::stoi(text));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

void Standin::ForgetBodies() {
  std::error_code error;
  // Errors are ignored; a missing folder simply removes nothing.
  for (const auto& entry : fs::directory_iterator(folder_ + "/received", error)) fs::remove(entry.path(), error);
}

void MakeBodyFile(const std::string& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block(1 << 20, '\0');
  std::mt19937 random(7);
  // Seed 7 gives the same bytes every run; this one 1 MiB block is written repeatedly.
  for (auto& c : block) c = static_cast<char>(random());
  for (std::size_t written = 0; written < size; written += block.size()) {
    // The last write is cut short; for 1.5 MiB, it writes 1 MiB, then 0.5 MiB.
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
}

}  // namespace spoolbench
