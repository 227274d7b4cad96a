// On Windows an open folder cannot be renamed or removed while a handle
// that does not share deletion is held on it: holding one pins the name
// itself, so the folder's own path serves every later call. A junction or
// other reparse point is refused.
#include <windows.h>


#include "support/platform/pinned_folder.h"
#include "support/platform/win32_text.h"
#include "support/platform/win_error.h"

namespace platform {

void PinnedFolder::Close() {
  if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
  path_.clear();
}

bool PinnedFolder::Open(const std::string& path) {
  Close();
  const std::string folder = path.empty() ? std::string(".") : path;
  HANDLE handle = ::CreateFileW(WidePath(folder).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    SetLastError(error == ERROR_PATH_NOT_FOUND ? kErrorFileNotFound : error);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  if (!known || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                    FILE_ATTRIBUTE_DIRECTORY) {
    ::CloseHandle(handle);
    SetLastError(known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ? kErrorPathNotFound
                                                                                        : kErrorAccessDenied);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = folder;
  return true;
}

bool PinnedFolder::ActAsOwner() const { return handle_ != kNone; }

}  // namespace platform
