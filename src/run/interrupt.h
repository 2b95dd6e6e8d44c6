// The checks between the steps of a run for a termination signal.
#pragma once

namespace run {

// Ends the run (Status::interrupted) when a termination signal has arrived
// since the run began.
void check_interrupt();

}  // namespace run
