#pragma once
// The held folder: jobs whose spooler send failed, each kept under a new
// name "<YYYYMMDD-HHMMSS-mmm>-<random>.prn" with its companion ".txt" beside
// it (held_companion.h). Names sort in the order the jobs were held.
#include <vector>

#include "router/held_companion.h"
#include "support/ansi_split.h"
#include "support/platform/pinned_folder.h"

// <dataDir>/Stampline/held
AnsiString HeldFolder(const AnsiString& dataDir);

// The companion of a held job: the same name with ".txt" for ".prn".
AnsiString HeldCompanionPath(const AnsiString& heldJob);

// A new base name: the time of holding to the millisecond, so that names
// sort in that order, then a random part (and the attempt) against collisions.
AnsiString NewHeldBaseName(int attempt);

// Writes the companion (complete and on disk) under a new name in the held
// folder, creating the folder when missing (a link in its place is refused,
// error 5), then moves `jobFile` beside it,
// never replacing a file. `heldJob` receives the job's new path. On failure
// false with the last error set: the job is where it was and nothing new is
// left in the held folder.
bool HoldJob(const AnsiString& dataDir, const AnsiString& jobFile, const HeldCompanion& companion,
             AnsiString& heldJob);
// The same in the opened held folder `held` (`folder` is its name, for
// `heldJob`), trying the base name `preferredBase` first: the name of the
// run's progress record, so that a record left beside the held job by a
// crash is known to be done with.
bool HoldJob(const platform::PinnedFolder& held, const AnsiString& folder, const AnsiString& preferredBase,
             const AnsiString& jobFile, const HeldCompanion& companion, AnsiString& heldJob);

// Reads and parses the companion at `path`, opened regular-only (never
// through a link) and never more than 1 MiB of it. False with the last error
// set: cannot be opened or read, too large (223), not a companion (13).
bool ReadHeldCompanion(const AnsiString& path, HeldCompanion& companion);

// The held jobs in `folder` (names, not paths), oldest first, and the
// companions whose job is gone (left by a resend that ended between its two
// deletes, or being written by a router right now). `folder` is best a
// PinnedFolder's path.
bool ListHeldJobs(const AnsiString& folder, std::vector<AnsiString>& jobs, std::vector<AnsiString>& leftovers);

// The progress records in `folder` (names ending ".run"), oldest first: jobs
// kept where they were, and runs under way.
bool ListKeptJobs(const AnsiString& folder, std::vector<AnsiString>& records);
