#pragma once
// Who a file belongs to, as far as one file vouching for another goes: a
// record in a folder that a whole group may write names a file elsewhere,
// and a process with more rights than the group must only act on it when the
// one who wrote the record owns that file too.
#include <string>

namespace platform {

// Whether the open file `fd` and the entry at `path` (a link itself, not
// what it names) belong to the same user. False with the last error set
// when either cannot be examined.
bool SameOwner(int fd, const std::string& path, bool& same);

}  // namespace platform
