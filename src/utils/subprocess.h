#pragma once

#include <string>
#include <vector>

#include "utils/error.h"

namespace quarn {

// Runs the program `argv[0]`, found on the search path (on Windows also as name.exe, .cmd
// and the other PATHEXT forms; .cmd and .bat files run through cmd.exe with their
// arguments quoted for it), with the arguments `argv`, no shell of ours in between. The
// child shares the standard streams, the working directory and the environment; the call
// waits for it to end. True when it exited with status 0, false for any other end (a
// signal included); an error, with the system's reason, when it could not be started.
Result<bool> run_program(const std::vector<std::string>& argv);

}  // namespace quarn
