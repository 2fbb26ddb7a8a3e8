#!/bin/sh
# Runs a Windows program under wine: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is a wine prefix of the build's own, made on first use. One wineserver is kept
# alive between runs (-p: it stays for a while after the last program ends), so that each
# test pays for starting the program, not for starting wine. The program runs through
# wine_relay.py, which keeps wine's own diagnostics out of the program's standard error and
# shows them, with wine's exit status, when the program fails without a word or wine fails.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
shift
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac  # wine wants it absolute
export WINEPREFIX="$prefix"
# No Gecko or Mono installer dialogs when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=$(command -v wineserver)

# Without its preloader, wine maps the Windows address ranges only after the C library's
# heap, which the kernel places at random within a gigabyte above the loader: now and then
# (about one start in 8000) the heap holds the page of the shared user data (0x7ffe0000)
# and wine ends at once with status 1 ("failed to map the shared user data: c0000018").
case "$(basename "$wine")" in *64) preloader=wine64-preloader ;; *) preloader=wine-preloader ;; esac
if [ ! -x "$(dirname "$wine")/$preloader" ]; then
  echo "wine-run.sh: $(dirname "$wine")/$preloader is missing: without it wine fails to start" \
    "now and then (Debian: apt install wine64-preloader, or scripts/bootstrap.sh test)." >&2
  exit 1
fi

# The persistent server starts first, and wine's services (services.exe, winedevice.exe, ...)
# or the new prefix under it: a server that wine starts by itself (Debian's runs with -p0)
# would end whenever no test is running, under a test that is starting. Neither the server
# nor the services may hold this program's standard streams: a caller that reads them to the
# end would wait until they exit, minutes later. Their output goes to the session log, and
# the lock keeps concurrent runs (ctest -j) from doing this twice.
mkdir -p "$prefix"
log="$prefix/wine-session.log"
status=0
flock -o "$prefix/.session" sh -c '
  wine=$0 server=$1 log=$2
  : >"$log"
  status=0
  "$server" -p300 </dev/null >>"$log" 2>&1 || status=$?
  case $status in 0) ;; 2) exit 0 ;; *) exit "$status" ;; esac  # 2: one runs, and its services
  init=; [ -f "$WINEPREFIX/system.reg" ] || init=-i
  WINEDEBUG=${WINEDEBUG:-err+all,fixme-all} "$wine" wineboot $init </dev/null >>"$log" 2>&1
  ' "$wine" "$server" "$log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine-run.sh: starting wine for $prefix failed with status $status; its log:" >&2
  sed 's/^/    /' "$log" >&2
  exit "$status"
fi
exec python3 "$here/wine_relay.py" "$wine" "$@"
