// Windows narrows main's arguments to the ANSI code page, turning a Greek
// printer name or a job file named "März.prn" into question marks. The wide
// command line is split as the C runtime splits it and converted to UTF-8.
#include <windows.h>
#include <shellapi.h>

#include "support/platform/program_arguments.h"
#include "support/platform/win32_text.h"

namespace platform {

namespace {

class LocalArray {
 public:
  explicit LocalArray(wchar_t** items) : items_(items) {}
  ~LocalArray() {
    if (items_ != nullptr) ::LocalFree(items_);
  }
  LocalArray(const LocalArray&) = delete;
  LocalArray& operator=(const LocalArray&) = delete;
  wchar_t** get() const { return items_; }

 private:
  wchar_t** items_;
};

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  const LocalArray wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  // Only when the system cannot split its own command line (out of memory).
  if (wide.get() == nullptr) return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide.get()[i]));
  return arguments;
}

}  // namespace platform
