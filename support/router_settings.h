#pragma once
// The router's own registry settings, shared by the router (which reads them)
// and the setup tool (which shows and stores them).
#include <cstdint>

inline constexpr const char* kRouterSettingsKey = "SOFTWARE\\Corvanta\\Stampline";
// DWORD; non-zero keeps a job whose spooler send failed for a later resend
// instead of deleting it. Missing or 0: the job is deleted as always.
inline constexpr const char* kKeepFailedSendsValue = "KeepFailedSends";
// DWORD; non-zero lets a run go on past a failed local copy, hand-off or
// forwarding: every other record is delivered and the job is held for the
// ones that failed. Missing or 0: such a failure ends the run and leaves the
// job where it was, as always.
inline constexpr const char* kDeliverPastFailuresValue = "DeliverPastFailures";

// The stored switch `value` of the router's key; false when the key or value
// is missing or is not a DWORD.
bool ReadRouterSwitch(const char* value);

// Stores the switch `value` as the DWORD 1 or 0, creating the key when
// missing. The registry's result (0 on success).
long WriteRouterSwitch(const char* value, bool on);

inline bool ReadKeepFailedSends() { return ReadRouterSwitch(kKeepFailedSendsValue); }
inline long WriteKeepFailedSends(bool keep) { return WriteRouterSwitch(kKeepFailedSendsValue, keep); }
