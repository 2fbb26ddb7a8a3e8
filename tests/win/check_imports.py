#!/usr/bin/env python3
"""Fails when quarn.exe imports a DLL that a stock Windows 10 or 11 might lack.

Usage: check_imports.py OBJDUMP quarn.exe

The executable is linked statically, so it must need nothing beside it: no libstdc++-6,
libgcc_s_seh-1 or libwinpthread-1, and no DLL of an optional Windows component.
"""
import re
import subprocess
import sys

# DLLs that every Windows 10 and 11 installation carries in System32.
ALLOWED = {
    "advapi32.dll", "bcrypt.dll", "crypt32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll",
    "ole32.dll", "secur32.dll", "shell32.dll", "ucrtbase.dll", "user32.dll", "winhttp.dll",
    "ws2_32.dll",
}
# The universal C runtime's and the core API sets' forwarding names.
ALLOWED_PATTERN = re.compile(r"api-ms-win-(crt|core)-[a-z0-9-]+-l\d-\d-\d\.dll")


def imported_dlls(objdump, executable):
    out = subprocess.run([objdump, "-p", executable], check=True, capture_output=True,
                         text=True).stdout
    return sorted({m.group(1).lower() for m in re.finditer(r"DLL Name:\s*(\S+)", out)})


def disallowed(dlls):
    return [d for d in dlls if d not in ALLOWED and not ALLOWED_PATTERN.fullmatch(d)]


def main():
    objdump, executable = sys.argv[1], sys.argv[2]
    dlls = imported_dlls(objdump, executable)
    # An unreadable table must not pass for a clean one.
    if "kernel32.dll" not in dlls:
        print(f"could not read the import table of {executable}: {dlls}")
        return 1
    bad = disallowed(dlls)
    print("imports:", ", ".join(dlls))
    if bad:
        print("not on every Windows 10/11:", ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
