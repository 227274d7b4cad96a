#pragma once
// What the held folder holds, as plain values: the only place the status
// command and the Deliveries window read that folder.
#include <cstdint>
#include <string>
#include <vector>

struct HeldDestination {
  std::string hostPort;
  std::string printer;
  int32_t result = 0;        // of the last attempt
  std::string attemptTime;   // "YYYY-MM-DD HH:MM:SS"
};

struct HeldJobInfo {
  std::string name;          // in the held folder, "....prn"
  bool readable = false;     // false: no readable companion (nothing below is known)
  std::string heldTime;      // "YYYY-MM-DD HH:MM:SS" as the companion says
  bool hasHeldAt = false;
  int64_t heldAt = 0;        // local civil seconds of heldTime
  std::string originalJob;
  std::vector<HeldDestination> failed;
};

struct HeldOverview {
  std::string folder;
  std::vector<HeldJobInfo> jobs;        // oldest first
  std::vector<std::string> leftovers;   // companions without a job
};

// Reads <dataDir>/Stampline/held: every held job with its companion. A
// missing folder holds nothing. False (last error set) when the folder
// exists but cannot be listed.
bool ReadHeldOverview(const std::string& dataDir, HeldOverview& overview);
