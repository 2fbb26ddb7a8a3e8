"""Large registry bodies and the routes that serve them, snapshots of a project tree, the
temporary files that quarn's writes leave beside their targets, and peak memory."""

import collections
import os
import subprocess
import sys

TEMPORARY_PREFIX = ".quarn-write-"


def large_body(size):
    """`size` bytes of numbered ASCII source lines (valid UTF-8, no two lines alike)."""
    line = b"// generated line %010d of a large component source ........\n"
    width = len(line % 0)
    lines = (line % i for i in range(size // width + 1))
    return b"".join(lines)[:size - 1] + b"\n"


def declared(body):
    """A route serving `body` with its Content-Length."""
    def route(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "text/plain; charset=utf-8")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
    return route


def chunked(body, piece=1 << 20):
    """A route serving `body` in chunks of `piece` bytes."""
    def route(handler):
        handler.send_response(200)
        handler.send_header("Transfer-Encoding", "chunked")
        handler.end_headers()
        for start in range(0, len(body), piece):
            part = body[start:start + piece]
            handler.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
        handler.wfile.write(b"0\r\n\r\n")
    return route


def until_close(body):
    """A route serving `body` without a length, ended by closing the connection."""
    def route(handler):
        handler.send_response(200)
        handler.send_header("Connection", "close")
        handler.end_headers()
        handler.wfile.write(body)
        handler.close_connection = True
    return route


def endless(handler):
    """A route whose chunked body never ends: it writes for as long as the client reads."""
    handler.send_response(200)
    handler.send_header("Transfer-Encoding", "chunked")
    handler.end_headers()
    piece = b"export const Endless = 1;\n" * 2500
    chunk = b"%x\r\n%s\r\n" % (len(piece), piece)
    try:
        while True:
            handler.wfile.write(chunk)
    except OSError:  # the client hung up
        handler.close_connection = True


def snapshot(root):
    """Every entry under `root` by relative path: ("dir", mode) or ("file", mode, bytes)
    or ("link", target)."""
    tree = {}
    for directory, subdirectories, files in os.walk(root):
        for name in subdirectories + files:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root)
            info = os.lstat(path)
            if os.path.islink(path):
                tree[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                tree[relative] = ("dir", info.st_mode & 0o7777)
            else:
                with open(path, "rb") as f:
                    tree[relative] = ("file", info.st_mode & 0o7777, f.read())
    return tree


def temporary_files(directory):
    """Names of quarn's temporary write files in `directory`."""
    try:
        return sorted(n for n in os.listdir(directory) if n.startswith(TEMPORARY_PREFIX))
    except FileNotFoundError:
        return []


# Spawns the command from a small interpreter and prints its exit status, peak resident
# size and wall time. A child of the test process itself would not do: the kernel carries
# the parent's high-water mark across fork and exec into the child's ru_maxrss.
_MEASURE = """
import os, sys, time
null = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_RDWR, 0) for fd in (0, 1, 2)]
started = time.monotonic()
pid = os.posix_spawn(sys.argv[1], sys.argv[1:], os.environ, file_actions=null)
_, status, usage = os.wait4(pid, 0)
took = time.monotonic() - started
peak = usage.ru_maxrss * (1 if sys.platform == "darwin" else 1024)  # bytes on macOS, else kB
print(os.waitstatus_to_exitcode(status), peak, took)
"""

Measured = collections.namedtuple("Measured", "status peak seconds")


def run_measured(args, cwd, env, timeout=120):
    """Runs `args` (args[0] a path) with its output discarded; returns Measured(exit status,
    peak resident bytes, wall seconds)."""
    result = subprocess.run([sys.executable, "-c", _MEASURE, *args], cwd=cwd, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, check=True,
                            timeout=timeout)
    status, peak, seconds = result.stdout.split()
    return Measured(int(status), int(peak), float(seconds))
