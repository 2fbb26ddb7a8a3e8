#pragma once

namespace quarn {

// The whole program: start-up, parse, one command, shut-down; returns the exit status.
int run(int argc, const char* const* argv);

}  // namespace quarn
