/*
 * Turns what the waiting parent observed of a child's end into a ProgramEnd.
 */
#include "utils/subprocess.h"

namespace quarn {

ProgramEnd program_end(const ObservedEnd& observed) {
  if (observed.exited_with_zero) return ProgramEnd::kSucceeded;
  if (observed.ended_by_interrupt || observed.interrupt_arrived) return ProgramEnd::kInterrupted;
  return ProgramEnd::kFailed;
}

}  // namespace quarn
