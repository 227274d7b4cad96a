/*
 * Reads and writes one DWORD switch under the router's registry key. Reading treats any failure to
 * open or query as off; writing creates the key when needed and returns the registry's result.
 */
#include "support/router_settings.h"

#include "support/platform/registry.h"
#include "support/platform/win_error.h"

bool ReadRouterSwitch(const char* value) {
  platform::RegistryKey key;
  if (platform::RegistryKey::Open(kRouterSettingsKey, key) != platform::kErrorSuccess) return false;
  uint32_t stored = 0;
  if (key.QueryDword(value, stored) != platform::kErrorSuccess) return false;
  return stored != 0;
}

long WriteRouterSwitch(const char* value, bool on) {
  platform::RegistryKey key;
  // Create rather than Open, so that the first write succeeds before the key exists.
  const long created = platform::RegistryKey::Create(kRouterSettingsKey, key);
  if (created != platform::kErrorSuccess) return created;
  return key.SetDword(value, on ? 1u : 0u);
}
