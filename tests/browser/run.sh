#!/usr/bin/env bash
# quarn in a project as create-next-app 16.4 makes it, end to end (see README.md here):
# npm ci; `quarn init` over the generated style sheet (kept byte for byte, one notice); the
# sheet deleted and `quarn init` again; `quarn add` for every embedded component; then the
# project's own checks (tsc --noEmit, eslint, next build) and check.mjs in headless Chromium
# against `next start`. In the src layout, once more with the helper and the components moved
# (src/utils/cn.ts, src/ui): init, add, tsc --noEmit, eslint and next build.
#
# Usage: tests/browser/run.sh <quarn-binary> <root-app|src-app> [artifacts-dir]
# Screenshots and logs go to the artifacts directory (default: $QUARN_BROWSER_ARTIFACTS, else
# build/browser-artifacts/<fixture> in the repository). Needs node, npm (with its registry),
# and Chromium at /usr/bin/chromium (or $QUARN_CHROMIUM).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <quarn-binary> <root-app|src-app> [artifacts-dir]" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
quarn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ ! -x "$quarn" ]; then
  echo "not an executable: $1" >&2
  exit 2
fi
fixture="$here/fixtures/$2"
if [ ! -f "$fixture/package-lock.json" ]; then
  echo "no such fixture: $2" >&2
  exit 2
fi
artifacts=${3:-${QUARN_BROWSER_ARTIFACTS:-$root/build/browser-artifacts}/$2}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
templates="$root/src/assets/templates"

# The layout the fixture was generated with: create-next-app --src-dir puts the app in src/.
if [ -d "$fixture/src/app" ]; then src="src/"; else src=""; fi
sheet="${src}app/globals.css"

components=()
for template in "$templates"/ui/*.tsx; do
  components+=("$(basename "$template" .tsx)")
done

export NEXT_TELEMETRY_DISABLED=1
export npm_config_audit=false npm_config_fund=false npm_config_update_notifier=false

work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-browser.XXXXXX")
project="$work/project"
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

step() { printf '\n== %s (at %d s)\n' "$*" "$SECONDS"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# quarn's status lines, uncoloured whatever the caller's environment says.
run_quarn() { env -u CLICOLOR_FORCE "$quarn" "$@"; }
# Fails unless `actual` is exactly `expected`, showing the difference.
expect_output() {
  local what=$1 expected=$2 actual=$3
  if [ "$actual" != "$expected" ]; then
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
    fail "$what: output differs (< expected, > actual)"
  fi
}

step "fixture $2 in $project"
mkdir "$project"
cp -R "$fixture/." "$project/"
cp -R "$here/test-page/." "$project/${src}app/"
cd "$project"
npm ci --no-audit --no-fund
cp "$sheet" "$work/generated.css"

step "quarn init with the generated $sheet in place"
output=$(run_quarn init) || fail "quarn init ended with status $?: $output"
printf '%s\n' "$output"
expect_output "first init" "🚀 Initializing Quarn...
✔ Created quarn.json
✔ Created ${src}lib/utils.ts
ℹ $sheet already exists and was left untouched: merge Quarn's design tokens into it (see the README).

✨ Quarn initialized successfully!" "$output"
cmp "$work/generated.css" "$sheet" || fail "init changed the project's $sheet"
if [ -n "$src" ]; then
  for name in app lib components; do
    [ ! -e "$name" ] || fail "init made a root-level $name/ in a src-layout project"
  done
fi

step "quarn init again after deleting $sheet"
rm "$sheet"
output=$(run_quarn init) || fail "quarn init ended with status $?: $output"
printf '%s\n' "$output"
expect_output "second init" "🚀 Initializing Quarn...
ℹ Quarn is already initialized.
✔ Created ${src}lib/utils.ts
✔ Created $sheet (Quarn Design Tokens)

✨ Quarn initialized successfully!" "$output"

# Embedded copies only: no registry request from the test.
node -e '
  const fs = require("fs");
  const config = JSON.parse(fs.readFileSync("quarn.json", "utf8"));
  config.registry_url = null;
  fs.writeFileSync("quarn.json", JSON.stringify(config, null, 2));
'

step "quarn add (${#components[@]} components)"
for name in "${components[@]}"; do
  run_quarn add "$name"
done

# The project must hold exactly the templates of this tree (guards a stale binary).
cmp "$templates/base/utils.ts" "${src}lib/utils.ts"
cmp "$templates/base/globals.css" "$sheet"
for name in "${components[@]}"; do
  cmp "$templates/ui/$name.tsx" "${src}components/quarn/$name.tsx"
done

# The project's own checks: tsc, eslint, next build (its log to artifacts/$1).
project_checks() {
  step "tsc --noEmit"
  # Route types first, as create-next-app and next build make them: the layout uses them.
  ./node_modules/.bin/next typegen
  ./node_modules/.bin/tsc --noEmit

  step "eslint ."
  # The lint step has teeth only if this setup rejects what quarn must never write.
  probe=$({ echo "// @ts-nocheck"; cat "$templates/base/utils.ts"; } |
    ./node_modules/.bin/eslint --stdin --stdin-filename "${src}lib/probe.ts" 2>&1 || true)
  grep -q "ban-ts-comment" <<<"$probe" || fail "eslint does not reject // @ts-nocheck: $probe"
  ./node_modules/.bin/eslint .

  step "next build"
  ./node_modules/.bin/next build 2>&1 | tee "$artifacts/$1"
}
project_checks next-build.log

step "next start"
# Port 0: the system picks a free port when next binds, and next prints it. Choosing a port
# beforehand would race with anything else that binds one in between.
setsid ./node_modules/.bin/next start -H 127.0.0.1 -p 0 >"$artifacts/next-start.log" 2>&1 &
server_pid=$!
url=""
for _ in $(seq 1 240); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$artifacts/next-start.log" >&2
    fail "next start exited early"
  fi
  port=$(sed -n 's|.*Local: *http://127\.0\.0\.1:\([0-9][0-9]*\).*|\1|p' "$artifacts/next-start.log" |
    head -n 1)
  if [ -n "$port" ] && node -e '
    fetch(process.argv[1]).then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))
  ' "http://127.0.0.1:$port/"; then
    url="http://127.0.0.1:$port/"
    break
  fi
  sleep 0.5
done
if [ -z "$url" ]; then
  cat "$artifacts/next-start.log" >&2
  fail "next start did not answer"
fi

step "browser checks on $url"
# check.mjs and the modules it imports (with the reference picture) stay outside the project
# (its lint and build see only the project) and find playwright-core and axe-core through a
# link to the project's node_modules.
cp "$here"/*.mjs "$work/"
cp -R "$here/reference" "$work/"
ln -s "$project/node_modules" "$work/node_modules"
# The README's picture of the components is compared with the page (picture.mjs), or written
# with QUARN_UPDATE_PICTURES=1.
node "$work/check.mjs" "$url" "$artifacts" "$root/docs/images"

[ -n "$src" ] || exit 0

# The src layout again, with the helper and the components where a user may keep them: the
# components must import cn from src/utils/cn.ts (as "@/utils/cn", through the project's
# alias) and still pass the project's checks. The browser pass above holds for them as well:
# only their import of the helper differs.
kill -- "-$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""

# The passes below add the same components to the same project, whose node_modules already
# holds their packages: npm would find them up to date (40 s of npm here, at the end of the
# longest lane of the test command). A stand-in npm records what quarn asks for instead, and
# that must be what quarn says it installs.
stand_in="$work/stand-in-npm"
mkdir "$stand_in"
cat >"$stand_in/npm" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/npm-asked"
EOF
chmod +x "$stand_in/npm"
add_components_again() {
  local name output said=""
  : >"$work/npm-asked"
  for name in "${components[@]}"; do
    output=$(env -u CLICOLOR_FORCE PATH="$stand_in:$PATH" "$quarn" add "$name") ||
      fail "quarn add $name ended with status $?: $output"
    printf '%s\n' "$output"
    said+="$output"$'\n'
  done
  expect_output "what npm was asked for" \
    "$(sed -n 's/^📦 Installing dependencies: \(.*\)\.\.\.$/install \1/p' <<<"$said" | sed 's/, / /g')" \
    "$(cat "$work/npm-asked")"
  grep -q "^install next-themes lucide-react$" "$work/npm-asked" ||
    fail "npm was not asked for theme-toggle's packages"
}

step "helper at src/utils/cn.ts, components in src/ui"
rm -rf quarn.json src/lib src/components .next
printf '{"style_dir": "src/utils/cn.ts", "components_dir": "src/ui", "registry_url": null}\n' \
  >quarn.json
# The pages import the components from where they now are.
grep -rl '@/components/quarn/' src/app | xargs sed -i 's#@/components/quarn/#@/ui/#g'
output=$(run_quarn init) || fail "quarn init ended with status $?: $output"
printf '%s\n' "$output"
expect_output "init with the moved helper" "🚀 Initializing Quarn...
ℹ Quarn is already initialized.
✔ Created src/utils/cn.ts

✨ Quarn initialized successfully!" "$output"
add_components_again
cmp "$templates/base/utils.ts" src/utils/cn.ts
for name in "${components[@]}"; do
  # The templates with their one import of the helper pointed at it: nothing else differs.
  sed -E "s#^(import \{ cn \} from [\"'])@/lib/utils([\"'])#\1@/utils/cn\2#" \
    "$templates/ui/$name.tsx" | cmp - "src/ui/$name.tsx" || fail "src/ui/$name.tsx differs"
done
grep -q '"@/utils/cn"' src/ui/button.tsx || fail "button does not import @/utils/cn"
[ ! -e src/lib ] && [ ! -e src/components ] || fail "quarn wrote to the default places"
project_checks next-build-moved.log

# The same project as create-next-app --js makes it: jsconfig.json with the alias in place of
# tsconfig.json, the pages and next.config in JavaScript; init then names a JavaScript helper
# in the quarn.json it writes. The components stay .tsx: Next.js compiles them without type checks, so the build
# runs with TypeScript out of reach, as in a project that never installed it.
step "JavaScript project: jsconfig.json, helper at src/lib/utils.js"
rm -rf quarn.json src/ui src/utils .next tsconfig.json next-env.d.ts
printf '{\n  "compilerOptions": {\n    "paths": {\n      "@/*": ["./src/*"]\n    }\n  }\n}\n' \
  >jsconfig.json
grep -rl '@/ui/' src/app | xargs sed -i 's#@/ui/#@/components/quarn/#g'
# TypeScript's own transpiler turns the pages into the JavaScript they would have been.
find src/app -name '*.tsx' -print0 | xargs -0 node -e '
  const fs = require("fs");
  const ts = require("typescript");
  for (const from of process.argv.slice(1)) {
    const { outputText } = ts.transpileModule(fs.readFileSync(from, "utf8"), {
      fileName: from,
      compilerOptions: { jsx: ts.JsxEmit.Preserve, target: ts.ScriptTarget.ESNext,
                         module: ts.ModuleKind.ESNext },
    });
    fs.writeFileSync(from.replace(/\.tsx$/, ".js").replace(/\.ts$/, ".mjs"), outputText);
    fs.unlinkSync(from);
  }
' next.config.ts
[ -z "$(find src/app -name '*.ts' -o -name '*.tsx')" ] || fail "TypeScript left in src/app"
# No quarn.json: init itself must choose the JavaScript helper for a jsconfig.json project.
output=$(run_quarn init) || fail "quarn init ended with status $?: $output"
printf '%s\n' "$output"
expect_output "init in a JavaScript project" "🚀 Initializing Quarn...
✔ Created quarn.json
✔ Created src/lib/utils.js

✨ Quarn initialized successfully!" "$output"
node -e '
  const fs = require("fs");
  const config = JSON.parse(fs.readFileSync("quarn.json", "utf8"));
  if (config.style_dir !== "src/lib/utils.js") throw new Error(`style_dir ${config.style_dir}`);
  config.registry_url = null;
  fs.writeFileSync("quarn.json", JSON.stringify(config, null, 2));
'
add_components_again
cmp "$templates/base/utils.js" src/lib/utils.js
for name in "${components[@]}"; do
  cmp "$templates/ui/$name.tsx" "src/components/quarn/$name.tsx"
done
# Out of reach as in a project that never installed it (npm's install would bring it back).
mv node_modules/typescript "$work/typescript-aside"
step "next build (JavaScript)"
./node_modules/.bin/next build 2>&1 | tee "$artifacts/next-build-javascript.log"
[ ! -e tsconfig.json ] || fail "next build took the project for a TypeScript one"
mv "$work/typescript-aside" node_modules/typescript
