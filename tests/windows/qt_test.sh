#!/usr/bin/env bash
# Runs a Qt Test program of the Windows build under Wine on a virtual X
# display of its own, in the given prefix. Qt's test log is written to a file
# and printed afterwards: under Wine the program's own standard output does
# not reach the terminal.
# Usage: qt_test.sh WINE_RUN PREFIX PROGRAM.exe
set -uo pipefail
wine_run=$1 prefix=$2 program=$3
log=$(mktemp)
trap 'rm -f "$log"' EXIT
CORVANTA_WINE_DISPLAY=1 xvfb-run -a "$wine_run" "$prefix" "$program" -o "Z:$log,txt"
status=$?
cat "$log"
exit $status
