#include "router/job_claim.h"

#include <cstdint>

#include "support/platform/file_io.h"
#include "support/platform/win_error.h"

namespace {

// A byte far past any data: where locks are mandatory (Windows), a lock on
// the data would stop the client library from reading the job through its
// own handle.
constexpr uint64_t kDeliveryLockOffset = uint64_t{1} << 62;

}  // namespace

JobClaim ClaimedJob::Claim(const AnsiString& path) {
  lock_.Unlock();
  file_.Close();
  // Opened for writing: a write lock needs it where locks are advisory.
  if (!platform::OpenExistingRegular(path, true, file_)) {
    return platform::GetLastError() == platform::kErrorFileNotFound ? JobClaim::Missing : JobClaim::Failed;
  }
  if (!lock_.TryLock(file_.get(), kDeliveryLockOffset, 1)) {
    const uint32_t error = platform::GetLastError();
    file_.Close();
    platform::SetLastError(error);
    return error == platform::kErrorLockViolation ? JobClaim::Busy : JobClaim::Failed;
  }
  return JobClaim::Claimed;
}

AnsiString ClaimedJob::OpenPath() const { return platform::PathOfOpenFile(file_.get()); }
