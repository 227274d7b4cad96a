#pragma once
// A folder held open for the length of a task, so that every later step by
// name lands in this very folder. The data folders are writable by a whole
// group: a member may rename a sub-folder away and put a link to some other
// folder in its place while a process with more rights than the group is
// working in it. Opened through a PinnedFolder, the folder is never reached
// through a link, and what is renamed or linked in its place later is not
// seen.
#include <cstdint>
#include <string>

namespace platform {

class PinnedFolder {
 public:
  PinnedFolder() = default;
  ~PinnedFolder();
  PinnedFolder(PinnedFolder&& other) noexcept;
  PinnedFolder& operator=(PinnedFolder&& other) noexcept;
  PinnedFolder(const PinnedFolder&) = delete;
  PinnedFolder& operator=(const PinnedFolder&) = delete;

  // Opens the folder `path` names. A link at its last step is refused with
  // error 5, a file in its place with error 3, nothing there is error 2.
  bool Open(const std::string& path);
  // As Open, creating the folder (and missing parents) first when it is not
  // there.
  bool OpenCreating(const std::string& path);

  bool valid() const { return handle_ != kNone; }
  // The path that reaches this folder itself, for every later call: the
  // layer's path functions take it in place of the folder's name.
  const std::string& path() const { return path_; }
  // The path of the entry `name` in this folder.
  std::string Entry(const std::string& name) const;

  // When the process runs with every right (root) and the folder belongs to
  // another user, the process takes on that user and the folder's group for
  // good (the supplementary groups are dropped): it then can do no more than
  // the folder's owner could. A no-op elsewhere, and where the system has no
  // such identities.
  bool ActAsOwner() const;

 private:
  static constexpr intptr_t kNone = -1;
  void Close();
  intptr_t handle_ = kNone;
  std::string path_;
};

}  // namespace platform
