#pragma once
// What the held folder holds, as plain values: the only place the status
// command and the Deliveries window read that folder.
#include <cstdint>
#include <string>
#include <vector>

// A destination the job has still to reach.
struct HeldDestination {
  std::string hostPort;      // a send's or hand-off's host and port; a copy's folder; "quillet:<n>"
  std::string printer;
  std::string kind = "send";     // "send", "copy", "proxy", "quillet"
  std::string state = "failed";  // "failed", "not run", "in doubt", "under way"
  int32_t result = 0;        // of the last attempt
  std::string attemptTime;   // "YYYY-MM-DD HH:MM:SS"
};

struct HeldJobInfo {
  std::string name;          // in the held folder: "....prn", or "....run" for a job kept in place
  bool readable = false;     // false: no readable companion (nothing below is known)
  std::string heldTime;      // "YYYY-MM-DD HH:MM:SS" as the companion says
  bool hasHeldAt = false;
  int64_t heldAt = 0;        // local civil seconds of heldTime
  std::string originalJob;
  std::vector<HeldDestination> failed;  // every destination not yet delivered, in table order
  int inDoubt = 0;           // deliveries that may or may not have arrived
  // A kept job's record younger than the grace time: its router is most
  // likely running, and the delivery shown in doubt is the one under way.
  bool underWay = false;
};

struct HeldOverview {
  std::string folder;
  std::vector<HeldJobInfo> jobs;        // oldest first
  // The records of jobs kept where they were (a run that stopped part-way,
  // or is running right now), oldest first; the job is at originalJob.
  std::vector<HeldJobInfo> kept;
  std::vector<std::string> leftovers;   // companions without a job
};

// One line about a destination still to be reached: a failed send as
// "<host:port> for <printer>: ret=<n> (<meaning>) at <time>", any other as
// "<state>: <kind> to <where>" with its error or time.
std::string DescribeDestination(const HeldDestination& destination);

// Reads <dataDir>/Stampline/held: every held job with its companion, and
// the records of jobs kept in place; a record changed less than
// `graceSeconds` ago counts as a run under way (nothing in doubt). A
// missing folder holds nothing. False (last error set) when the folder
// exists but cannot be listed.
bool ReadHeldOverview(const std::string& dataDir, int64_t graceSeconds, HeldOverview& overview);
