#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: headless, quiet, in
# the given prefix (inside the build folder), created on first use. With
# CORVANTA_WINE_DISPLAY set it keeps the X display it was given (a virtual
# one, for the setup tool's windows).
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" CORVANTA_MESSAGE_BOX_TO_STDERR=1
[ -n "${CORVANTA_WINE_DISPLAY:-}" ] || unset DISPLAY
unset WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }'
fi
exec wine "$@"
