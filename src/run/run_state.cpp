/*
 * Keeps one run record and puts it back to default values.
 */
#include "run/run_state.h"

namespace run {

RunState g_run;

void reset_run_state() { g_run = RunState{}; }

}  // namespace run
