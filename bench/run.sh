#!/usr/bin/env bash
# Times a release quarn against the floors of this machine and prints medians, ratios and
# peak memory as Markdown for bench/README.md, then the memory and time of large and
# endless registry bodies (large_bodies.py) and quarn against curl over HTTPS with a private
# CA (https_loopback.py). Run by hand; it is not part of the tests.
#
#   bench/run.sh            # build dir: build/bench-release (override with QUARN_BENCH_BUILD)
#   QUARN_BENCH_ROUNDS=20 QUARN_BENCH_RUNS=50 bench/run.sh
#
# hyperfine times the commands one after another, so a machine whose speed drifts would
# favour whichever ran in a fast moment. The timing is therefore split into rounds, each of
# which runs every command, and the runs of all rounds are pooled.
#
# Needs Linux with hyperfine, GNU time (/usr/bin/time), curl, readelf, openssl and python3
# (Debian: scripts/bootstrap.sh bench).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUARN_BENCH_BUILD:-$root/build/bench-release}
rounds=${QUARN_BENCH_ROUNDS:-10}
runs=${QUARN_BENCH_RUNS:-40}  # per command and round
memory_runs=5

for tool in hyperfine curl readelf openssl python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is missing" >&2; exit 1; }

echo "=== building a release quarn in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_TESTS=OFF \
  >/dev/null
cmake --build "$build" --target quarn >&2
quarn=$build/quarn

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/project" "$work/registry/ui"

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort; }

# --- floors built here ------------------------------------------------------------------
# return0 gets the compiler, optimisation flags and shared libraries of quarn. The compiler
# links with --as-needed, so the libraries are named explicitly.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cxx=$(cache_value CMAKE_CXX_COMPILER)
read -r -a cxx_flags <<<"$(cache_value CMAKE_CXX_FLAGS) $(cache_value CMAKE_CXX_FLAGS_RELEASE)"
libraries=()
for library in $(needed "$quarn"); do
  case "$library" in libc.so.* | ld-linux*) ;; *) libraries+=("-l:$library") ;; esac
done
# shellcheck disable=SC2054 # the commas belong to the linker options
link_as_quarn=(-Wl,--push-state -Wl,--no-as-needed "${libraries[@]}" -Wl,--pop-state)
"$cxx" "${cxx_flags[@]}" "$root/bench/return0.cc" -o "$work/bin/return0" "${link_as_quarn[@]}"
if [ "$(needed "$work/bin/return0")" != "$(needed "$quarn")" ]; then
  echo "bench: return0 does not link the libraries quarn links" >&2
  exit 1
fi

# The same two programs with libcurl linked in, to show what loading it at start costs.
"$cxx" "${cxx_flags[@]}" "$root/bench/return0.cc" -o "$work/bin/return0-libcurl" \
  "${link_as_quarn[@]}" -Wl,--push-state -Wl,--no-as-needed -lcurl -Wl,--pop-state
link_command=$(cd "$build" && ninja -t commands quarn | tail -n 1)
relink=${link_command/ -o quarn / -o $work/bin/quarn-libcurl }
relink=${relink% && :}" -Wl,--no-as-needed -lcurl && :"
(cd "$build" && eval "$relink")
needed "$work/bin/quarn-libcurl" | grep -q '^libcurl' ||
  { echo "bench: relinking quarn with libcurl failed" >&2; exit 1; }

# --- fixtures ---------------------------------------------------------------------------
card=$root/src/assets/templates/ui/card.tsx
cp "$card" "$work/card-sized"
# The registry's copy carries a marker line, so the check below can tell that it served.
marker="// served by the bench registry"
{ echo "$marker"; cat "$card"; } >"$work/registry/ui/card.tsx"
python3 "$root/bench/serve_registry.py" "$work/registry" "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "bench: the registry server did not start" >&2; exit 1; }
url="http://127.0.0.1:$(cat "$work/port")"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 NO_COLOR=1

# Puts the project directory into the state a benchmark starts from.
cat >"$work/reset" <<EOF
#!/bin/sh
cd "$work/project" && find . -mindepth 1 -delete
config() {
  printf '{"style_dir": "lib/utils.ts", "components_dir": "components/quarn", "registry_url": %s}' "\$1" >quarn.json
}
case "\$1" in
  offline) config null ;;
  loopback) config '"$url"' ;;
esac
EOF
chmod +x "$work/reset"

# Each measured command runs in the project directory after its reset.
names=() commands=() resets=()
bench() { names+=("$1") resets+=("$work/reset $2") commands+=("$3"); }
bench "return 0" empty "$work/bin/return0"
bench "return 0, libcurl linked" empty "$work/bin/return0-libcurl"
bench "cp" empty "cp $work/card-sized card.tsx"
bench "quarn init" empty "$quarn init"
bench "quarn init, libcurl linked" empty "$work/bin/quarn-libcurl init"
bench "quarn add card, offline" offline "$quarn add card"
bench "quarn add card, offline, libcurl linked" offline "$work/bin/quarn-libcurl add card"
bench "curl -s -o" empty "curl -s -o card.tsx $url/ui/card.tsx"
bench "quarn add card, 127.0.0.1" loopback "$quarn add card"
bench "quarn add card, 127.0.0.1, libcurl linked" loopback "$work/bin/quarn-libcurl add card"

# Each command must do its job before it is timed.
check() {  # reset, command, file to compare, expected content
  "$work/reset" "$1"
  (cd "$work/project" && $2 >/dev/null)
  cmp -s "$work/project/$3" "$4" || { echo "bench: '$2' did not write $3 as expected" >&2; exit 1; }
}
check empty "$quarn init" app/globals.css "$root/src/assets/templates/base/globals.css"
check offline "$quarn add card" components/quarn/card.tsx "$card"
check loopback "$quarn add card" components/quarn/card.tsx "$work/registry/ui/card.tsx"
check empty "curl -s -o card.tsx $url/ui/card.tsx" card.tsx "$work/registry/ui/card.tsx"

hyperfine_args=(-N --style none --warmup 5 --runs "$runs")
for i in "${!names[@]}"; do
  hyperfine_args+=(-n "${names[$i]}" -p "${resets[$i]}")
done
echo "=== timing $rounds rounds of $runs runs (load average: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
for round in $(seq "$rounds"); do
  echo "round $round" >&2
  (cd "$work/project" &&
    hyperfine "${hyperfine_args[@]}" --export-json "$work/times-$round.json" "${commands[@]}")
done

# Peak resident memory, the largest of a few runs of each command.
: >"$work/memory.tsv"
for i in "${!names[@]}"; do
  peak=0
  for _ in $(seq "$memory_runs"); do
    ${resets[$i]}
    # shellcheck disable=SC2086 # a command line, split into its words as hyperfine -N does
    kb=$(cd "$work/project" && /usr/bin/time -v ${commands[$i]} 2>&1 >/dev/null |
      sed -n 's/.*Maximum resident set size (kbytes): //p')
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  printf '%s\t%s\n' "${names[$i]}" "$peak" >>"$work/memory.tsv"
done

machine="$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores, \
$(uname -sr), $("$cxx" --version | head -n 1), libcurl $(curl --version | head -n 1 | cut -d' ' -f2), \
load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$root/bench/report.py" "$work/memory.tsv" "$machine" \
  "$(ldd "$work/bin/return0-libcurl" | grep -c '=>')" "$(ldd "$quarn" | grep -c '=>')" \
  "$work"/times-*.json

echo "=== large registry bodies" >&2
printf '\nLarge registry bodies:\n\n'
python3 "$root/bench/large_bodies.py" "$quarn"

# The executable the packages ship links the C++ runtime statically, which matters on this
# path (bench/README.md, "HTTPS on 127.0.0.1"): that one is timed against curl here.
echo "=== building a release quarn with the static C++ runtime in $build-static" >&2
cmake -S "$root" -B "$build-static" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_TESTS=OFF \
  -DQUARN_STATIC_RUNTIME=ON >/dev/null
cmake --build "$build-static" --target quarn >&2
echo "=== HTTPS on 127.0.0.1, quarn against curl" >&2
printf '\nHTTPS on 127.0.0.1:\n\n'
python3 "$root/bench/https_loopback.py" "$build-static/quarn" "$rounds"
