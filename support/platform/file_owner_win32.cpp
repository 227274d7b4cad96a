/*
 * Reads the owner SID of the open descriptor's handle and of the entry at the path, then compares
 * the two. The entry is opened with read-control rights only, and any reparse point there is not
 * followed. Descriptor frees each security descriptor the system allocated when the function
 * returns.
 */
#include <windows.h>

#include <aclapi.h>
#include <io.h>

#include "support/platform/file_owner.h"
#include "support/platform/win32_text.h"
#include "support/platform/win_error.h"

namespace platform {

namespace {

// A security descriptor the system allocated, freed on every path.
class Descriptor {
 public:
  ~Descriptor() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  PSECURITY_DESCRIPTOR* out() { return &descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

}  // namespace

bool SameOwner(int fd, const std::string& path, bool& same) {
  // This handle belongs to the descriptor, so it is not closed here.
  const HANDLE open = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  // The entry itself: a reparse point is not followed.
  const HANDLE entry = ::CreateFileW(WidePath(path).c_str(), READ_CONTROL,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Backup semantics lets the path name a folder as well as a file.
  if (entry == INVALID_HANDLE_VALUE) return FailWithSystemError();
  PSID openOwner = nullptr, entryOwner = nullptr;
  Descriptor openDescriptor, entryDescriptor;
  // The owner pointers point into the descriptors, so they stay valid only while openDescriptor
  // and entryDescriptor live.
  DWORD result = ::GetSecurityInfo(open, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &openOwner, nullptr, nullptr,
                                   nullptr, openDescriptor.out());
  if (result == ERROR_SUCCESS) {
    result = ::GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &entryOwner, nullptr, nullptr,
                               nullptr, entryDescriptor.out());
  }
  ::CloseHandle(entry);
  // GetSecurityInfo returns its error instead of setting the last error, so the error is stored
  // here.
  if (result != ERROR_SUCCESS) {
    SetLastError(result);
    return false;
  }
  same = ::EqualSid(openOwner, entryOwner) != FALSE;
  return true;
}

}  // namespace platform
