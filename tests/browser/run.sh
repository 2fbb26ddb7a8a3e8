#!/usr/bin/env bash
# End-to-end check of the embedded templates in a real Next.js + Tailwind CSS v4 project:
# `quarn init` and `quarn add` for all thirteen components, `next build`, `next start`, then
# check.mjs drives the page in headless Chromium.
#
# Usage: tests/browser/run.sh <quarn-binary> [artifacts-dir]
# Screenshots and logs go to the artifacts directory (default: $QUARN_BROWSER_ARTIFACTS, else
# build/browser-artifacts in the repository). Needs node, npm (with its registry), and Chromium at
# /usr/bin/chromium (or $QUARN_CHROMIUM).
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <quarn-binary> [artifacts-dir]" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
quarn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ ! -x "$quarn" ]; then
  echo "not an executable: $1" >&2
  exit 2
fi
artifacts=${2:-${QUARN_BROWSER_ARTIFACTS:-$root/build/browser-artifacts}}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
templates="$root/src/assets/templates"

components=(badge button card flipcard form input marquee navbar sidebar spinner tabs
  theme-provider theme-toggle)

export NEXT_TELEMETRY_DISABLED=1
export npm_config_audit=false npm_config_fund=false npm_config_update_notifier=false

work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-browser.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    # The server runs in its own process group (setsid): end it with whatever it spawned.
    kill -- "-$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step() { printf '\n== %s\n' "$*"; }

step "fixture project in $work"
cp -R "$here/fixture/." "$work/"
cp "$here/check.mjs" "$work/"
cd "$work"
rm -rf node_modules .next app/globals.css
npm ci --no-audit --no-fund

step "quarn init"
"$quarn" init
# Embedded copies only: no registry request from the test.
node -e '
  const fs = require("fs");
  const config = JSON.parse(fs.readFileSync("quarn.json", "utf8"));
  config.registry_url = null;
  fs.writeFileSync("quarn.json", JSON.stringify(config, null, 2));
'

step "quarn add (${#components[@]} components)"
for name in "${components[@]}"; do
  "$quarn" add "$name"
done

# The project must be built from exactly the templates in this tree (guards a stale binary).
cmp "$templates/base/utils.ts" lib/utils.ts
cmp "$templates/base/globals.css" app/globals.css
for name in "${components[@]}"; do
  cmp "$templates/ui/$name.tsx" "components/quarn/$name.tsx"
done

step "next build"
npx next build 2>&1 | tee "$artifacts/next-build.log"

port=$(node -e '
  const server = require("net").createServer();
  server.listen(0, "127.0.0.1", () => { console.log(server.address().port); server.close(); });
')
url="http://127.0.0.1:$port/"

step "next start on $url"
setsid ./node_modules/.bin/next start -H 127.0.0.1 -p "$port" >"$artifacts/next-start.log" 2>&1 &
server_pid=$!
ready=0
for _ in $(seq 1 120); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "next start exited early; its log:" >&2
    cat "$artifacts/next-start.log" >&2
    exit 1
  fi
  if node -e 'fetch(process.argv[1]).then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))' "$url"; then
    ready=1
    break
  fi
  sleep 0.5
done
if [ "$ready" -ne 1 ]; then
  echo "next start did not answer on $url" >&2
  exit 1
fi

step "browser checks"
node check.mjs "$url" "$artifacts"
