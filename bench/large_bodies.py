"""Peak memory and wall time of `quarn add` for large and endless registry bodies, against
their goals. Prints Markdown for bench/README.md.

Usage: large_bodies.py QUARN [RUNS]   (default 5 runs per case; the largest peak and the
median time are kept)

The registry is a loopback server from the test support code. The cap on a body is
16 MiB: a body of exactly that size is written whole, one that passes it (declared or
endless) falls back to the built-in copy. The figures depend on the build (a sanitizer
build maps much more) and on the machine, which is why they are measured here and not
judged by the tests.
"""

import os
import statistics
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from quarn_testing import Registry, clean_env, write_config  # noqa: E402
from large_body_testing import (chunked, declared, endless, large_body,  # noqa: E402
                                run_measured, until_close)

MIB = 1 << 20
CAP = 16 * MIB
CARD = os.path.join(ROOT, "src", "assets", "templates", "ui", "card.tsx")


def cases():
    """(name, route, expected file content, peak allowance over the baseline, time goal
    in seconds or None)."""
    with open(CARD, "rb") as f:
        card = f.read()
    served_card = b"// from the bench registry\n" + card
    at_cap = large_body(CAP)
    over_cap = at_cap + b"\n"
    held_once = CAP + CAP // 4  # the body once, with a quarter to spare
    return [
        ("card.tsx, %d bytes (baseline)" % len(served_card), declared(served_card),
         served_card, 0, None),
        ("16 MiB, declared length", declared(at_cap), at_cap, held_once, None),
        ("16 MiB, chunked", chunked(at_cap), at_cap, held_once, None),
        ("16 MiB, ended by close", until_close(at_cap), at_cap, held_once, None),
        ("16 MiB + 1 byte, declared: refused at the head", declared(over_cap), card, MIB, 1.0),
        ("endless chunked body: stopped at the cap", endless, card, held_once, 1.0),
    ]


def main():
    quarn = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    env = clean_env(NO_COLOR="1")
    rows = []
    with Registry() as registry:
        registry.server.handle_error = lambda *args: None  # transfers refused mid-body
        for name, route, expected, allowance, time_goal in cases():
            registry.routes["/ui/card.tsx"] = route
            peaks, times = [], []
            for _ in range(runs):
                with tempfile.TemporaryDirectory(prefix="quarn-bench-") as project:
                    write_config(project, registry_url=registry.url)
                    measured = run_measured([quarn, "add", "card"], project, env)
                    with open(os.path.join(project, "components", "quarn", "card.tsx"),
                              "rb") as f:
                        if measured.status != 0 or f.read() != expected:
                            sys.exit("bench: '%s' did not write what it should" % name)
                peaks.append(measured.peak)
                times.append(measured.seconds)
            rows.append((name, max(peaks), statistics.median(times), allowance, time_goal))

    baseline = rows[0][1]
    print("| Registry body | Peak memory | Over the baseline | Goal | Median time | Goal | Met |")
    print("|---|---:|---:|---:|---:|---:|---|")
    for name, peak, seconds, allowance, time_goal in rows:
        over = peak - baseline
        met = over <= allowance and (time_goal is None or seconds <= time_goal)
        goal = "—" if allowance == 0 else "≤ %.1f MiB" % (allowance / MIB)
        time_text = "—" if time_goal is None else "≤ %.1f s" % time_goal
        print("| %s | %.1f MiB | %+.1f MiB | %s | %.3f s | %s | %s |" % (
            name, peak / MIB, over / MIB, goal, seconds, time_text,
            "—" if allowance == 0 else ("yes" if met else "no")))
    print("\n%d runs per case: the largest peak, the median wall time." % runs)


if __name__ == "__main__":
    main()
