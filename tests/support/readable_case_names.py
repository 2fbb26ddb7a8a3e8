"""Fails when the unit test listing shows a parameterised case as a dump of its bytes
("GetParam() = 112-byte object <C8-36 ...>"): every case type prints its name (a PrintTo
beside it), which ctest then shows in every log."""

import subprocess
import sys


def main(unit_tests):
    listing = subprocess.run([unit_tests, "--gtest_list_tests"], stdout=subprocess.PIPE,
                             check=True, timeout=60).stdout.decode(errors="replace")
    unreadable = [line.strip() for line in listing.splitlines() if "-byte object <" in line]
    for line in unreadable:
        print("printed as bytes: " + line[:160])
    return 1 if unreadable else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
