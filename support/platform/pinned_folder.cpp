/*
 * Holds the PinnedFolder code shared by every platform: moves hand over the handle and path and
 * leave the source at kNone, so its destructor's Close does nothing. OpenCreating falls back to
 * creating missing folders, then opens again.
 */
#include "support/platform/pinned_folder.h"

#include <exception>
#include <utility>

#include "support/platform/files.h"
#include "support/platform/paths.h"
#include "support/platform/win_error.h"

namespace platform {

PinnedFolder::~PinnedFolder() { Close(); }

PinnedFolder::PinnedFolder(PinnedFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}

PinnedFolder& PinnedFolder::operator=(PinnedFolder&& other) noexcept {
  // Without this check a self-move would close the handle it then takes back.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool PinnedFolder::OpenCreating(const std::string& path) {
  if (Open(path)) return true;
  // Only a missing folder (error 2) leads to creating it; a link or file in its place keeps Open's
  // error.
  if (GetLastError() != kErrorFileNotFound) return false;
  try {
    if (!ForceDirectories(path)) return false;
  } catch (const std::exception&) {
    // An exception from ForceDirectories is reported as error 2.
    SetLastError(kErrorFileNotFound);
    return false;
  }
  return Open(path);
}

std::string PinnedFolder::Entry(const std::string& name) const { return JoinPath(path_, name); }

}  // namespace platform
