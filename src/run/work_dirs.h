// The two work directories in the current directory: the source one, where
// the package in hand is unpacked, and the destination one, where the merged
// packet is built.
#pragma once

#include <string>

namespace run {

// Creates both work directories; one that exists already is taken as found.
void create_work_dirs();
// Ends with 241 when a work-directory name is not a real directory (it must
// never be unpacked into or deleted through), then empties both, since the
// leftovers of a killed run would be appended to the new packet.
void take_work_dirs();
// Deletes the regular files and symbolic links directly inside a work
// directory; nothing when the name is not a real directory. A file that
// cannot be deleted ends the run with 243, naming it.
void clear_dir(const std::string& directory);
// The exit routine, run once the run's end is written: empties and removes the
// work directories and deletes the packer's output file.
void exit_cleanup();

}  // namespace run
