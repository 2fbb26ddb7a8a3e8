#pragma once

#include <functional>
#include <string>
#include <vector>

#include "utils/error.h"

namespace quarn {

// How a program that run_program started came to its end.
enum class ProgramEnd {
  kSucceeded,    // it exited with status 0
  kFailed,       // any other end, a signal included
  kInterrupted,  // the user's interrupt (Ctrl-C) stopped it, or reached quarn while it ran
};

// Runs the program `argv[0]`, found on the search path (on Windows also as name.exe, .cmd
// and the other PATHEXT forms; .cmd and .bat files run through cmd.exe with their
// arguments quoted for it), with the arguments `argv`, no shell of ours in between. The
// child shares the standard streams, the working directory, the environment and the
// terminal's interrupt: while it runs (on Windows, from its start to the end of quarn's run),
// Ctrl-C (and Ctrl-\ or Ctrl-Break) is left to the child to act on, and the call waits for it
// to end whatever it does, so that nothing it prints comes after the shell's prompt. How it
// ended; an error, with the system's reason, when it could not be started.
// `on_interrupt`, when given, runs once on the waiting thread, never in a signal handler,
// when the first interrupt reaches quarn while the program runs: as soon as it breaks the wait
// (POSIX: the signal interrupts waitpid; Windows: the console's event is set), or once the
// program has ended should the interrupt have come too late to break it.
Result<ProgramEnd> run_program(const std::vector<std::string>& argv,
                               const std::function<void()>& on_interrupt = {});

// What the waiting parent saw of a program's end, as each system tells it.
struct ObservedEnd {
  bool exited_with_zero = false;
  // Killed by SIGINT; on Windows, ended with STATUS_CONTROL_C_EXIT, as Ctrl-C ends a console
  // program.
  bool ended_by_interrupt = false;
  // The terminal's interrupt reached quarn while it waited.
  bool interrupt_arrived = false;
};

// The end that run_program reports for what it saw: a program that exited with status 0
// succeeded even when an interrupt came (it finished its work, nothing is left to do again),
// any other end counts as interrupted when an interrupt ended the program or arrived while
// it ran (a package manager that traps SIGINT exits with a status of its own).
ProgramEnd program_end(const ObservedEnd& observed);

}  // namespace quarn
