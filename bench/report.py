"""Prints the figures of bench/run.sh as Markdown.

Usage: report.py MEMORY_TSV MACHINE LIBCURL_LIBRARIES QUARN_LIBRARIES TIMES_JSON...
Each TIMES_JSON is hyperfine's --export-json output of one round; the runs of all rounds are
pooled per command. MEMORY_TSV holds "name<TAB>peak kB" lines.
"""

import json
import statistics
import sys

# (measured, floor, largest ratio allowed)
TARGETS = [
    ("quarn init", "cp", 2.0),
    ("quarn add card, offline", "cp", 2.0),
    ("quarn add card, 127.0.0.1", "curl -s -o", 1.2),
]
MEMORY_LIMIT_KB = 10 * 1024
LINKED_PAIRS = [
    ("return 0", "return 0, libcurl linked"),
    ("quarn init", "quarn init, libcurl linked"),
    ("quarn add card, offline", "quarn add card, offline, libcurl linked"),
    ("quarn add card, 127.0.0.1", "quarn add card, 127.0.0.1, libcurl linked"),
]


def pooled_times(paths):
    """Milliseconds of every run per command, commands in the order they ran."""
    times = {}
    for path in paths:
        with open(path) as source:
            for result in json.load(source)["results"]:
                times.setdefault(result["command"], []).extend(
                    t * 1000 for t in result["times"])
    return times


def main():
    memory_path, machine, curl_libraries, quarn_libraries = sys.argv[1:5]
    times = pooled_times(sys.argv[5:])
    with open(memory_path) as source:
        memory = {name: int(kb) for name, kb in
                  (line.rstrip("\n").split("\t") for line in source if line.strip())}
    median = {name: statistics.median(runs) for name, runs in times.items()}

    print(f"Machine: {machine}; {len(sys.argv) - 5} rounds.\n")
    print("| Command | Median | Mean ± σ | Min | Runs | Peak memory |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, runs in times.items():
        print(f"| `{name}` | {median[name]:.2f} ms | {statistics.mean(runs):.2f} ± "
              f"{statistics.stdev(runs):.2f} ms | {min(runs):.2f} ms | {len(runs)} | "
              f"{memory[name] / 1024:.1f} MB |")

    print("\n| Ratio of medians | Value | Target | Met |")
    print("|---|---:|---:|---|")
    for measured, floor, limit in TARGETS:
        ratio = median[measured] / median[floor]
        print(f"| `{measured}` / `{floor}` | {ratio:.2f} | ≤ {limit} | "
              f"{'yes' if ratio <= limit else 'no'} |")
    for measured, _, _ in TARGETS:
        kb = memory[measured]
        print(f"| peak memory of `{measured}` | {kb / 1024:.1f} MB | < 10 MB | "
              f"{'yes' if kb < MEMORY_LIMIT_KB else 'no'} |")

    print("\nStart-up cost of linking libcurl (difference of medians):\n")
    for plain, linked in LINKED_PAIRS:
        print(f"- `{plain}`: {median[plain]:.2f} ms, with libcurl linked "
              f"{median[linked]:.2f} ms ({median[linked] - median[plain]:+.2f} ms)")
    print(f"- shared libraries loaded at start: quarn {quarn_libraries}, "
          f"a program linked with libcurl {curl_libraries}")


if __name__ == "__main__":
    main()
