#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a quiet install
# puts every program in C:\Corvanta and the setup tool in the Start menu; the
# installed tool starts and ends cleanly; a quiet uninstall removes the
# programs and keeps the routing table beside them.
# Run on a virtual X display (xvfb-run, CORVANTA_WINE_DISPLAY=1), so that the
# prefix and its Wine server have a display from the start.
# Usage: installer_test.sh WINE_RUN PREFIX MSI
set -euo pipefail
wine_run=$1 prefix=$2 msi=$3
rm -rf "$prefix"
drive="$prefix/drive_c"
fail() { echo "FAIL: $*" >&2; WINEPREFIX="$prefix" wineserver -k 2>/dev/null; exit 1; }

"$wine_run" "$prefix" msiexec /i "Z:$msi" /qn || fail "msiexec /i exited with $?"
for file in kvp64setup.exe rdx64run.exe rdx64resend.exe rdx64status.exe qtlapi.dll rdx64.htm rdx32mon.dll pm64/setup.exe pm64/unrdx64.exe; do
  [ -f "$drive/Corvanta/$file" ] || fail "C:\\Corvanta\\$file was not installed"
done
shortcut=$(find "$drive" -path '*Start Menu/Programs/Corvanta/Corvanta setup.lnk' | head -1)
[ -n "$shortcut" ] || fail "no Start-menu entry for the setup tool"

# The installed tool closes its window after two seconds.
CORVANTA_TEST_CLOSE_AFTER_MS=2000 timeout 120 "$wine_run" "$prefix" 'C:\Corvanta\kvp64setup.exe' ||
  fail "the installed setup tool ended with $?"

printf 'P\tlocalcopy.invalid\tC:\\archive\t\r\n' >"$drive/Corvanta/kvp64exe.dat"
"$wine_run" "$prefix" msiexec /x "Z:$msi" /qn || fail "msiexec /x exited with $?"
for file in kvp64setup.exe rdx64run.exe rdx64resend.exe rdx64status.exe qtlapi.dll rdx64.htm rdx32mon.dll pm64/setup.exe pm64/unrdx64.exe; do
  [ ! -e "$drive/Corvanta/$file" ] || fail "C:\\Corvanta\\$file is still there after the uninstall"
done
[ -z "$(find "$drive" -path '*Start Menu/Programs/Corvanta*' | head -1)" ] || fail "the Start-menu entry is still there"
[ -f "$drive/Corvanta/kvp64exe.dat" ] || fail "the uninstall removed the routing table"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
echo "installed, started, removed; the routing table kept"
