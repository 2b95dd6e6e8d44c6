// The run sequence: from the banner and the log header to the exit code. The
// only code that calls every step.
#pragma once

namespace mgx {

// Runs the whole program; never returns.
[[noreturn]] void program_entry(int argc, char** argv, char** envp);

}  // namespace mgx
