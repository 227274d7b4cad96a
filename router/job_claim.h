#pragma once
// One process at a time delivers a job: the router while it runs, a resend
// while it finishes a kept or held job. The claim is a lock on the job file
// itself, which is never replaced, and goes with the process however it ends.
#include "support/ansi_split.h"
#include "support/platform/file_handle.h"
#include "support/platform/range_lock.h"

enum class JobClaim { Claimed, Missing, Busy, Failed };

class ClaimedJob {
 public:
  // Opens `path` (a regular file only, never through a link) and takes the
  // lock without waiting. Failed leaves the system's error as the last error.
  JobClaim Claim(const AnsiString& path);
  // The path that reaches the very file claimed, whatever is put at its name later.
  AnsiString OpenPath() const;
  bool claimed() const { return file_.valid(); }
  // The open job file.
  int handle() const { return file_.get(); }

 private:
  platform::FileHandle file_;
  platform::RangeLock lock_;
};
