// The two work directories in the current directory: the source one, where
// the package in hand is unpacked, and the destination one, where the merged
// packet is built.
#pragma once

#include <string>

namespace run {

// Creates every work directory, taking a real directory of that name (a
// killed run's) as found; one that cannot be made or is no real directory
// ends the run with 241 ("<name>: <reason>" or "<name>: exists and is not a
// directory"), one that cannot be examined with 242.
void create_work_dirs();
// Empties them all, since the leftovers of a killed run would be appended to
// the new packet.
void take_work_dirs();
// Deletes the regular files and symbolic links directly inside a work
// directory, which must be a real directory that can be examined (else 241 or
// 242, as above); a file that cannot be deleted ends the run with 243.
void clear_dir(const std::string& directory);
// The exit routine, run once the run's end is written: empties and removes the
// work directories and deletes the packer's output file unless it is kept.
void exit_cleanup(bool packing_file_kept);

}  // namespace run
