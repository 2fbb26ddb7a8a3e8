#!/usr/bin/env bash
# Times `quarn init` started the ways npm users start it, against the executable run
# directly: node_modules/.bin/quarn after a normal install (the install script put the
# executable there), the same path after `npm install --ignore-scripts` (the Node launcher),
# and npx, with Node's bare start-up as the launcher's floor. Prints Markdown for
# bench/README.md. Run by hand; not part of the tests.
#
#   bench/npm_launcher.sh        # QUARN_BENCH_ROUNDS=5 rounds of QUARN_BENCH_RUNS=40 runs
#
# Uses the tarballs of scripts/package.sh (made first when missing), installed offline into
# temporary projects. Needs hyperfine, node, npm and python3.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${QUARN_BENCH_ROUNDS:-5}
runs=${QUARN_BENCH_RUNS:-40}

for tool in hyperfine node npm npx python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
version=$(sed -n 's/^project(quarn VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
packages=$root/build/packages
[ -f "$packages/quarn-$version.tgz" ] || "$root/scripts/package.sh" >&2
platform=linux-$(node -p process.arch)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Offline, with a registry address where nothing listens: only the local tarballs install.
export npm_config_offline=true npm_config_registry=http://127.0.0.1:9/ \
  npm_config_cache=$work/npm-cache npm_config_audit=false npm_config_fund=false \
  npm_config_loglevel=error npm_config_update_notifier=false

install() {  # project name, then npm flags
  local project=$work/$1
  shift
  mkdir -p "$project"
  cat >"$project/package.json" <<JSON
{"name": "bench", "private": true, "overrides": {
  "@quarn/linux-x64": "file:$packages/quarn-linux-x64-$version.tgz",
  "@quarn/linux-arm64": "file:$packages/quarn-linux-arm64-$version.tgz"}}
JSON
  (cd "$project" && npm install "$@" "$packages/quarn-$version.tgz" >/dev/null)
}
install native
install launcher --ignore-scripts
direct=$work/native/node_modules/@quarn/$platform/bin/quarn
native_bin=$work/native/node_modules/.bin/quarn
launcher_bin=$work/launcher/node_modules/.bin/quarn
fail() { echo "bench: $*" >&2; exit 1; }
head -c 4 "$native_bin" | grep -q ELF || fail ".bin/quarn is not the executable"
head -c 2 "$launcher_bin" | grep -q '#!' || fail ".bin/quarn is not the launcher"

# npx finds the project's bin from a directory inside it; every command runs there and
# starts from an empty directory.
mkdir "$work/native/run"
cd "$work/native/run"
commands=(
  "quarn init, executable run directly" "$direct init"
  "node_modules/.bin/quarn init, after npm install" "$native_bin init"
  "node_modules/.bin/quarn init, launcher (--ignore-scripts)" "$launcher_bin init"
  "npx quarn init" "npx --no quarn init"
  "node -e 0, Node's start-up alone" "node -e 0"
)
for ((round = 1; round <= rounds; round++)); do
  echo "=== round $round of $rounds" >&2
  # Every other round runs the commands in the opposite order, so that a drift of the
  # machine's speed does not always favour the same one.
  arguments=()
  for ((i = 0; i < ${#commands[@]}; i += 2)); do
    pair=(--command-name "${commands[i]}" "${commands[i + 1]}")
    if ((round % 2)); then
      arguments+=("${pair[@]}")
    else
      arguments=("${pair[@]}" "${arguments[@]}")
    fi
  done
  hyperfine -N --style none --warmup 5 --runs "$runs" --prepare "rm -rf quarn.json lib app" \
    --export-json "$work/round$round.json" "${arguments[@]}" >/dev/null
done

python3 - "$work"/round*.json <<'PYTHON'
import json, os, statistics, sys
times = {}
for path in sorted(sys.argv[1:], key=lambda p: int(p.rpartition("round")[2].split(".")[0])):
    with open(path) as f:
        for result in json.load(f)["results"]:
            times.setdefault(result["command"], []).extend(t * 1000 for t in result["times"])
print("Machine: %s, %s, node %s, npm %s; load average at the end %s.\n" % (
    os.uname().machine, os.uname().release, os.popen("node --version").read().strip(),
    os.popen("npm --version").read().strip(), " ".join(open("/proc/loadavg").read().split()[:3])))
print("| Command | Median | Mean ± σ | Min | Runs |")
print("|---|---:|---:|---:|---:|")
for name, ms in times.items():
    print("| `%s` | %.2f ms | %.2f ± %.2f ms | %.2f ms | %d |" % (
        name, statistics.median(ms), statistics.mean(ms), statistics.stdev(ms), min(ms), len(ms)))
direct = statistics.median(times["quarn init, executable run directly"])
print("\n| Ratio of medians to the executable run directly | Value | Goal |")
print("|---|---:|---:|")
for name, ms in times.items():
    if name != "quarn init, executable run directly":
        goal = "≤ 1.1" if name.endswith("after npm install") else "reported"
        if name.startswith("node -e"):
            continue
        print("| `%s` | %.2f | %s |" % (name, statistics.median(ms) / direct, goal))
PYTHON
