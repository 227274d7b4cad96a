/*
 * Records a run's progress as a companion file in the held folder. The record has no name until
 * its first Write creates a fresh one from NewHeldBaseName with kProgressExtension; later writes
 * replace that file atomically. Begin marks a step in doubt and writes it before delivery. End and
 * Settle change memory only, so their states reach the disk at the next Begin or Save. Remove
 * deletes the file once written.
 */
#include "router/job_progress.h"

#include <algorithm>

#include "router/form_run.h"
#include "router/held_store.h"
#include "support/platform/files.h"
#include "support/platform/win_error.h"

JobProgress::JobProgress(const platform::PinnedFolder& held, HeldCompanion companion)
    : held_(held), companion_(std::move(companion)) {}

JobProgress::JobProgress(const platform::PinnedFolder& held, AnsiString name, HeldCompanion companion)
    : held_(held), name_(std::move(name)), companion_(std::move(companion)) {}

// The name without its extension, so a held job can take the same base.
AnsiString JobProgress::BaseName() const {
  const auto dot = name_.rfind('.');
  return dot == AnsiString::npos ? name_ : name_.substr(0, dot);
}

// On a failed write the step is restored, so memory still matches what is on disk.
bool JobProgress::Begin(std::size_t i) {
  HeldStep& step = companion_.steps.at(i);
  const HeldStep before = step;
  step.state = StepState::InDoubt;
  step.time = HeldTimeText();
  if (Write()) return true;
  step = before;
  return false;
}

void JobProgress::End(std::size_t i, bool delivered, int32_t result) {
  HeldStep& step = companion_.steps.at(i);
  step.state = delivered ? StepState::Delivered : StepState::Failed;
  step.result = result;
}

void JobProgress::Settle(std::size_t i, StepState state) { companion_.steps.at(i).state = state; }

bool JobProgress::Save() { return Write(); }

// A record already gone counts as removed.
bool JobProgress::Remove() {
  if (!written()) return true;
  if (platform::DeleteFile(held_.Entry(name_))) return true;
  return platform::GetLastError() == platform::kErrorFileNotFound;
}

std::size_t JobProgress::CountIn(StepState state) const {
  return static_cast<std::size_t>(std::count_if(steps().begin(), steps().end(),
                                                [state](const HeldStep& step) { return step.state == state; }));
}

bool JobProgress::Write() {
  const AnsiString text = FormatHeldCompanion(companion_);
  if (written()) return platform::ReplaceFileAtomically(held_.Entry(name_), text, 0664);
  // Only the first write names the record, retrying on names already taken.
  for (int attempt = 0; attempt <= kNameRaceRetries; ++attempt) {
    const AnsiString name = NewHeldBaseName(attempt) + kProgressExtension;
    if (platform::CreateFileNoReplace(held_.Entry(name), text)) {
      name_ = name;
      return true;
    }
    if (platform::GetLastError() != platform::kErrorFileExists) return false;
  }
  platform::SetLastError(platform::kErrorFileExists);
  return false;
}
