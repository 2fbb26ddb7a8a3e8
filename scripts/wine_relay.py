"""Runs one program through wine for scripts/wine-run.sh and says why when wine fails:
wine_relay.py WINE PROGRAM.exe [ARGUMENTS...]

The program's standard output and error pass through unchanged. Unless the caller sets
WINEDEBUG itself, wine's errors are on (err+all), and the lines that wine writes of its own
into the program's standard error (its "err:" lines and its "wine: ..." messages) are held
back: a program that ends well shows none of them. When the program ends with a non-zero
status and wrote nothing, or wine said something of its own, a report follows on standard
error with the status and everything wine wrote. The relay ends as the program ended: with
its status, or killed by the same signal."""

import ctypes
import os
import re
import selectors
import signal
import subprocess
import sys

# Wine's own messages; and its debug lines: [pid:]tid:class:channel:function, or
# class:channel:function when written before the first thread exists.
WINE_MESSAGE = re.compile(rb"^wine: |^wine client error:|^wineserver: ")
WINE_LINE = re.compile(rb"^(?:[0-9a-f]+:){0,2}(?:err|fixme|warn|trace):[\w.-]*:|"
                       + WINE_MESSAGE.pattern)
HELD_LINES = 200  # the most of wine's lines a report shows (the last ones)
# Wine writes each of its lines whole, in one write of under a kilobyte: a part of a line
# that waits this long, or grows this long, is the program's.
PARTIAL_LINE_WAIT = 0.1
PARTIAL_LINE_MAX = 4096
PR_SET_PDEATHSIG = 1


def die_with_parent():
    """In the child: killed when the relay dies, so that a killed test leaves no program."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class StderrSplitter:
    """Sorts the bytes on the program's standard error into its own and wine's lines."""

    def __init__(self, write, hold):
        self.write, self.hold = write, hold
        self.pending = b""
        self.program_wrote = False
        self.wine_lines = []
        self.wine_messages = 0

    def feed(self, data):
        *lines, self.pending = (self.pending + data).split(b"\n")
        for line in lines:
            self._line(line + b"\n")
        if len(self.pending) > PARTIAL_LINE_MAX:
            self.flush()

    def flush(self):
        if self.pending:
            self._line(self.pending)
            self.pending = b""

    def _line(self, line):
        if self.hold and WINE_LINE.match(line):
            self.wine_lines.append(line)
            del self.wine_lines[:-HELD_LINES]
            self.wine_messages += bool(WINE_MESSAGE.match(line))
        else:
            self.program_wrote = True
            self.write(line)


def writer(fd):
    def write(data):
        try:
            while data:
                data = data[os.write(fd, data):]
        except BrokenPipeError:
            pass  # the caller stopped reading: the program's output goes nowhere, as it would
    return write


def relay(process, splitter):
    """Copies the program's output until both streams end; returns whether stdout had any."""
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ, writer(1))
    selector.register(process.stderr, selectors.EVENT_READ, splitter.feed)
    stdout_wrote = False
    while selector.get_map():
        events = selector.select(PARTIAL_LINE_WAIT if splitter.pending else None)
        if not events:
            splitter.flush()
        for key, _ in events:
            data = os.read(key.fd, 65536)
            if not data:
                selector.unregister(key.fileobj)
            else:
                stdout_wrote |= key.fileobj is process.stdout
                key.data(data)
    splitter.flush()
    return stdout_wrote


def describe(status):
    if status < 0:
        return "was killed by signal %d (%s)" % (-status, signal.Signals(-status).name)
    return "ended with status %d" % status


def main(wine, program, *arguments):
    env = dict(os.environ)
    hold = "WINEDEBUG" not in env
    if hold:
        env["WINEDEBUG"] = "err+all,fixme-all"
    process = subprocess.Popen([wine, program, *arguments], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, preexec_fn=die_with_parent)
    signal.signal(signal.SIGTERM, lambda number, frame: process.send_signal(number))
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the program gets it from the terminal
    splitter = StderrSplitter(writer(2), hold)
    stdout_wrote = relay(process, splitter)
    status = process.wait()
    silent = not stdout_wrote and not splitter.program_wrote
    if status != 0 and (silent or splitter.wine_messages):
        name = re.split(r"[\\/]", program)[-1]
        what = "and %s wrote nothing" % name if silent else "running %s" % name
        report = ["wine-run.sh: wine %s %s." % (describe(status), what)]
        if splitter.wine_lines:
            report.append("wine-run.sh: what wine wrote (WINEDEBUG=%s):" % env["WINEDEBUG"])
            report += ["    " + line.decode(errors="replace").rstrip("\n")
                       for line in splitter.wine_lines]
        elif hold:
            report.append("wine-run.sh: wine wrote nothing of its own either (WINEDEBUG=%s)."
                          % env["WINEDEBUG"])
        writer(2)(("\n".join(report) + "\n").encode())
    if status < 0:
        if -status != signal.SIGKILL:
            signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
    return status


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
