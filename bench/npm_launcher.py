#!/usr/bin/env python3
"""Times `quarn init` started the ways package-manager users start it, against the
executable run directly: node_modules/.bin/quarn (the Node launcher) in a project where npm,
pnpm, yarn 1, yarn 4 or bun installed quarn from the tarballs of scripts/package.sh, each
manager's own runner (npx, pnpm exec, yarn, bunx), and Node's bare start-up, the launcher's
floor. Prints Markdown for bench/README.md. Run by hand; not part of the tests.

    bench/npm_launcher.py    # QUARN_BENCH_ROUNDS=3 rounds of QUARN_BENCH_RUNS=20 runs

Needs hyperfine, node, the tarballs (scripts/package.sh) and the pinned managers
(scripts/bootstrap.sh test). Installs offline into temporary projects, as the tests do."""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from package_managers import managers  # noqa: E402
from packaging_testing import NpmSandbox, extract_member, npm_tarball  # noqa: E402

ROUNDS = int(os.environ.get("QUARN_BENCH_ROUNDS", "3"))
RUNS = int(os.environ.get("QUARN_BENCH_RUNS", "20"))
DIRECT = "quarn init, executable run directly"


def main():
    for tool in ("hyperfine", "node"):
        if shutil.which(tool) is None:
            sys.exit("bench: %s is missing" % tool)
    work = tempfile.mkdtemp(prefix="quarn-bench-")
    try:
        with NpmSandbox(work) as sandbox:
            measure(work, sandbox)
    finally:
        shutil.rmtree(work, True)


def measure(work, sandbox):
    arch = subprocess.run(["node", "-p", "process.arch"], stdout=subprocess.PIPE,
                          text=True, check=True).stdout.strip()
    direct = extract_member(npm_tarball("@quarn/linux-" + arch), "package/bin/quarn",
                            os.path.join(work, "quarn"))
    run_dir = os.path.join(work, "run")
    os.mkdir(run_dir)
    cleaned = [run_dir]
    commands = [(DIRECT, [direct, "init"]), ("node -e 0, Node's start-up alone",
                                            ["node", "-e", "0"])]
    runners = []
    for manager in managers():
        missing = manager.missing()
        if missing:
            sys.exit("bench: " + missing)
        project, done = sandbox.install_with(manager, manager.name)
        if done.returncode != 0:
            sys.exit("bench: %s could not install quarn:\n%s%s" % (manager, done.stdout,
                                                                    done.stderr))
        label = "%s %s" % (manager.program, manager.version) if manager.version else "npm"
        launcher = os.path.join(project, "node_modules", ".bin", "quarn")
        commands.append(("node_modules/.bin/quarn init, %s" % label, [launcher, "init"]))
        # The runner looks for the bin from its working directory; yarn 1 runs it in the
        # project's root, which the reset before each run empties too.
        inside = os.path.join(project, "run")
        os.mkdir(inside)
        cleaned += [inside, project]
        path = (manager.bin_dir + os.pathsep if manager.bin_dir else "") + os.environ["PATH"]
        runners.append(("%s quarn init, %s" % (" ".join(manager.run_bin), label),
                        ["env", "-C", inside, "PATH=" + path, *manager.run_bin, "quarn",
                         "init"]))
    commands += runners
    reset = "rm -rf " + " ".join("%s/quarn.json %s/lib %s/app" % (d, d, d) for d in cleaned)

    times = {}
    for round_number in range(1, ROUNDS + 1):
        print("=== round %d of %d" % (round_number, ROUNDS), file=sys.stderr)
        # Every other round runs the commands in the opposite order, so that a drift of
        # the machine's speed does not always favour the same one.
        ordered = commands if round_number % 2 else list(reversed(commands))
        arguments = []
        for name, argv in ordered:
            arguments += ["--command-name", name, " ".join(argv)]
        exported = os.path.join(work, "round%d.json" % round_number)
        subprocess.run(["hyperfine", "-N", "--style", "none", "--warmup", "3", "--runs",
                        str(RUNS), "--prepare", reset, "--export-json", exported, *arguments],
                       cwd=run_dir, env=sandbox.env, stdout=subprocess.DEVNULL, check=True)
        with open(exported, encoding="utf-8") as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(t * 1000 for t in
                                                               result["times"])
    report(commands, times)


def report(commands, times):
    node = subprocess.run(["node", "--version"], stdout=subprocess.PIPE, text=True).stdout
    npm = subprocess.run(["npm", "--version"], stdout=subprocess.PIPE, text=True).stdout
    with open("/proc/loadavg", encoding="ascii") as f:
        load = " ".join(f.read().split()[:3])
    print("Machine: %s, %s, node %s, npm %s; load average at the end %s; %d rounds.\n"
          % (os.uname().machine, os.uname().release, node.strip(), npm.strip(), load, ROUNDS))
    print("| Command | Median | Mean ± σ | Min | Runs | Median / executable |")
    print("|---|---:|---:|---:|---:|---:|")
    base = statistics.median(times[DIRECT])
    for name, _ in commands:
        ms = times[name]
        print("| `%s` | %.1f ms | %.1f ± %.1f ms | %.1f ms | %d | %.1f |" % (
            name, statistics.median(ms), statistics.mean(ms), statistics.stdev(ms), min(ms),
            len(ms), statistics.median(ms) / base))


if __name__ == "__main__":
    main()
