// The run sequence and the package loop.
#pragma once

#include <cstdint>
#include <string>

namespace run {

// Runs the whole program; never returns.
[[noreturn]] void program_entry(int argc, char** argv, char** envp);
// Resets the run state, creates the work directories and registers exit_cleanup.
void init_run();
// Empties and removes the work directories and the packer's output file.
void exit_cleanup();
// Deletes the regular files and symbolic links directly inside a work directory.
void clear_dir(const std::string& directory);
// The package loop; gives the number of packages merged.
std::uint16_t process_packages();

}  // namespace run
