#!/bin/sh
# Runs a Windows program under wine: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is a wine prefix of the build's own, made on first use. One wineserver is kept
# alive between runs (-p: it stays for a while after the last program ends), so that each
# test pays for starting the program, not for starting wine. Wine's own diagnostics are
# off unless WINEDEBUG asks for them, so standard error carries only the program's output.
set -eu
prefix=$1
shift
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac  # wine wants it absolute
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Gecko or Mono installer dialogs when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=$(command -v wineserver)

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # Concurrent first runs (ctest -j) make the prefix once.
  flock -o "$prefix/.made" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$0" wineboot -i' "$wine" \
    </dev/null >/dev/null 2>&1
fi
# Starts the persistent server and wine's own services (services.exe, winedevice.exe, ...)
# unless they already serve this prefix. Neither may hold this program's standard streams:
# a caller that reads them to the end would wait until they exit, minutes later. The lock
# keeps a concurrent run from starting those services itself, on its own streams.
flock -o "$prefix/.session" sh -c \
  '"$1" -p300 </dev/null >/dev/null 2>&1 && "$0" wineboot </dev/null >/dev/null 2>&1; true' \
  "$wine" "$server"
exec "$wine" "$@"
