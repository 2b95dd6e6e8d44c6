#include "run/driver.h"

#include "run/platform.h"

namespace run {

void program_entry(int, char**, char**) { platform::exit_process(0); }

}  // namespace run
