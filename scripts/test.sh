#!/usr/bin/env bash
# Builds everything with the given preset (default: "default") and runs every test.
#   bash scripts/test.sh windows   the Windows builds, i686 under wine32 and x86_64 under wine64
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/install-deps.sh "$preset"
if [ "$preset" = windows ]; then
  # The Windows tests talk to the Linux build's spooler stand-in, and compare
  # the DLL's requests with those of the Linux library.
  cmake --preset default >/dev/null
  cmake --build --preset default --target spooler-standin qtlapi
  cmake --preset windows
  cmake --build --preset windows
  ctest --preset windows -j2
  if [ -x /usr/lib/wine/wine ]; then
    ran="i686 under wine32 and x86_64 under wine64"
  else
    # The 32-bit files were still checked above (exports, calling conventions,
    # version resources); only their run under Wine is missing.
    echo "No 32-bit Wine (wine32:i386 could not be installed): the i686 build is checked but not run"
    ran="x86_64 under wine64 only"
  fi
  cmake --preset windows-x86_64
  cmake --build --preset windows-x86_64
  ctest --preset windows-x86_64 -j2
  echo "Windows tests ran: $ran"
  exit 0
fi
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j2
