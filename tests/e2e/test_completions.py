"""Tab completion in bash, zsh and fish through the scripts that `cmake --install` puts in
the standard places: the commands, the built-in component names after `add`, its options,
and `help` with the command names. Every shell must offer the same candidates."""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from packaging_testing import install_build, require_program, run  # noqa: E402
from quarn_testing import components  # noqa: E402

# The command line typed so far (the cursor at its end) and the candidates every shell offers.
CASES = [
    ("quarn a", {"add"}),
    ("quarn add th", {"theme-provider", "theme-toggle"}),
    ("quarn ", {"init", "add", "help"}),
    ("quarn -", {"-h", "--help"}),
    ("quarn add ", set(components())),
    ("quarn add -o t", {"tabs", "theme-provider", "theme-toggle"}),
    ("quarn add -", {"-o", "--overwrite", "-h", "--help"}),
    ("quarn add button t", set()),  # one component only
    ("quarn help a", {"add"}),
    ("quarn help ", {"init", "add"}),
    ("quarn init -", {"-h", "--help"}),
]

# Runs the completion function that the installed script registers for quarn on each line
# given as an argument, and prints its candidates after a marker line.
BASH_DRIVER = r"""
source "$1"
shift
function=$(complete -p quarn | sed -E 's/.* -F ([^ ]+) .*/\1/')
for line in "$@"; do
  read -ra COMP_WORDS <<< "$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" quarn "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  echo "<case>"
  printf '%s\n' "${COMPREPLY[@]}"
done
"""

FISH_DRIVER = r"""
for line in $argv
    echo "<case>"
    complete -C "$line" | string replace -r '\t.*' ''
end
"""

# An interactive zsh whose TAB runs the completion system and records what it offers:
# every candidate that the completion functions add (and that matches the typed word) is
# appended to $QUARN_CAPTURE, then a "<done>" line when the completion has ended.
ZSHRC = r"""
fpath=("$QUARN_SITE_FUNCTIONS" $fpath)
autoload -Uz compinit
compinit -u -D
PS1='> '
compadd() {
  if (( ${argv[(I)-[OAD]]} )); then
    builtin compadd "$@"
    return
  fi
  local -a matched
  builtin compadd -O matched "$@"
  (( ${#matched} )) && print -rl -- $matched >> $QUARN_CAPTURE
  builtin compadd "$@"
}
_capture_complete() {
  _main_complete
  local result=$?
  print -r -- '<done>' >> $QUARN_CAPTURE
  return result
}
zle -C capture-complete complete-word _capture_complete
bindkey '^I' capture-complete
"""


def split_cases(output):
    """The candidates printed after each "<case>" marker, as sets."""
    return [set(filter(None, chunk.split("\n"))) for chunk in output.split("<case>\n")[1:]]


class CompletionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-completion-")
        cls.prefix = install_build(os.path.join(cls.tmp, "prefix"))
        cls.share = os.path.join(cls.prefix, "share")
        # The installed quarn first on PATH (fish loads completions of commands it can find),
        # and a home without the user's shell set-up.
        cls.home = os.path.join(cls.tmp, "home")
        os.makedirs(cls.home)
        cls.env = dict(os.environ, HOME=cls.home, XDG_CONFIG_HOME=cls.home,
                       XDG_DATA_DIRS=cls.share,
                       PATH=os.path.join(cls.prefix, "bin") + os.pathsep + os.environ["PATH"])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def assert_offers(self, shell, offered):
        self.assertEqual(len(offered), len(CASES), offered)
        for (line, expected), candidates in zip(CASES, offered):
            with self.subTest(shell=shell, line=line):
                self.assertEqual(candidates, expected)

    def test_bash(self):
        script = os.path.join(self.share, "bash-completion", "completions", "quarn")
        syntax = run(["bash", "-n", script])
        self.assertEqual(syntax.returncode, 0, syntax.stderr)
        done = run(["bash", "--norc", "--noprofile", "-c", BASH_DRIVER, "bash", script,
                    *[line for line, _ in CASES]], env=self.env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assert_offers("bash", split_cases(done.stdout))

    def test_fish(self):
        require_program(self, "fish")
        script = os.path.join(self.share, "fish", "vendor_completions.d", "quarn.fish")
        syntax = run(["fish", "--no-execute", script])
        self.assertEqual(syntax.returncode, 0, syntax.stderr)
        # Nothing sources the script: fish finds it under XDG_DATA_DIRS on its own.
        done = run(["fish", "-c", FISH_DRIVER, *[line for line, _ in CASES]], env=self.env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assert_offers("fish", split_cases(done.stdout))

    def test_zsh(self):
        require_program(self, "zsh")
        site_functions = os.path.join(self.share, "zsh", "site-functions")
        syntax = run(["zsh", "-n", os.path.join(site_functions, "_quarn")])
        self.assertEqual(syntax.returncode, 0, syntax.stderr)
        zdotdir = os.path.join(self.tmp, "zdotdir")
        os.makedirs(zdotdir, exist_ok=True)
        with open(os.path.join(zdotdir, ".zshrc"), "w", encoding="utf-8") as rc:
            rc.write(ZSHRC)
        capture = os.path.join(self.tmp, "zsh-capture")
        env = dict(self.env, ZDOTDIR=zdotdir, QUARN_CAPTURE=capture,
                   QUARN_SITE_FUNCTIONS=site_functions, TERM="dumb")
        session = ZshSession(env, capture)
        try:
            offered = [session.complete(line) for line, _ in CASES]
        finally:
            transcript = session.close()
        # Loading and running the completion printed no error ("_quarn:12: ...").
        self.assertNotIn("_quarn:", transcript)
        self.assertNotIn("command not found", transcript)
        self.assert_offers("zsh", offered)


class ZshSession:
    """An interactive zsh on a pseudo-terminal, as a user at the keyboard."""

    def __init__(self, env, capture):
        self.capture = capture
        self.transcript = b""
        self.terminal, child_side = pty.openpty()
        self.process = subprocess.Popen(["zsh", "-i"], stdin=child_side, stdout=child_side,
                                        stderr=child_side, env=env, start_new_session=True)
        os.close(child_side)

    def read(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.terminal], [], [], 0.05)
            if ready:
                try:
                    self.transcript += os.read(self.terminal, 65536)
                except OSError:
                    return

    def complete(self, line):
        """Types the line and TAB; returns the candidates offered, then clears the line."""
        open(self.capture, "w").close()
        os.write(self.terminal, line.encode() + b"\t")
        deadline = time.monotonic() + 60
        captured = ""
        while "<done>" not in captured:
            if time.monotonic() > deadline:
                raise AssertionError("zsh did not complete %r:\n%s"
                                     % (line, self.transcript.decode(errors="replace")))
            self.read(0.05)
            with open(self.capture, encoding="utf-8") as f:
                captured = f.read()
        os.write(self.terminal, b"\x15")  # ^U: kill the whole line
        return set(captured.split("\n")) - {"<done>", ""}

    def close(self):
        os.write(self.terminal, b"\x15exit\n")
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.read(0.1)
        os.close(self.terminal)
        return self.transcript.decode(errors="replace")


if __name__ == "__main__":
    unittest.main()
