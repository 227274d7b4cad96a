#pragma once
// What each routing record of one job has done, on disk in the held folder
// from the first delivery until the job is done with: "<base>.run" while a
// run is under way and for a job kept where it was (its path is in the
// record), the companion "<base>.txt" of a held job "<base>.prn". Each change
// replaces the record whole (a reader sees the old one or the new one) and
// is on disk before the delivery it announces starts, so a process killed
// at any point leaves a record that claims no delivery that was not made,
// and marks the one that was under way as in doubt.
#include <cstddef>
#include <cstdint>

#include "router/held_companion.h"
#include "support/ansi_split.h"
#include "support/platform/pinned_folder.h"

inline constexpr char kProgressExtension[] = ".run";

class JobProgress {
 public:
  // A record of a run not yet written: the first Begin creates it under a
  // new name in `held`.
  JobProgress(const platform::PinnedFolder& held, HeldCompanion companion);
  // The record `name` that exists in `held`.
  JobProgress(const platform::PinnedFolder& held, AnsiString name, HeldCompanion companion);
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  const HeldCompanion& companion() const { return companion_; }
  const std::vector<HeldStep>& steps() const { return companion_.steps; }
  // The record's name in the held folder; empty while nothing is written.
  const AnsiString& name() const { return name_; }
  bool written() const { return !name_.empty(); }
  // The name's part before its extension.
  AnsiString BaseName() const;

  // Marks step `i` in doubt, stamped now, and writes the record. False with
  // the last error set when it could not be written: the delivery must not
  // start then.
  bool Begin(std::size_t i);
  // What step `i` came to; written by the next Begin or Save.
  void End(std::size_t i, bool delivered, int32_t result);
  // Sets an in-doubt step's state, as an operator decides it.
  void Settle(std::size_t i, StepState state);
  // Writes the record as it stands (creating it when not yet written).
  bool Save();
  // Deletes the record; a record that is not there any more is no failure.
  bool Remove();

  std::size_t CountIn(StepState state) const;
  bool AllDelivered() const { return CountIn(StepState::Delivered) == steps().size(); }

 private:
  bool Write();

  const platform::PinnedFolder& held_;
  AnsiString name_;
  HeldCompanion companion_;
};
