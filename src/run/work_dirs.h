// The two work directories in the current directory: the source one, where
// the package in hand is unpacked, and the destination one, where the merged
// packet is built.
#pragma once

#include <string>

namespace run {

// Creates both work directories; a real directory of that name (a killed
// run's) is taken as found. A name that cannot be made ends the run with 241
// ("<name>: <reason>"), as does one that is not a real directory ("<name>:
// exists and is not a directory"): it must never be unpacked into or deleted
// through. One that cannot be examined ends it with 242.
void create_work_dirs();
// Empties both, since the leftovers of a killed run would be appended to the
// new packet.
void take_work_dirs();
// Deletes the regular files and symbolic links directly inside a work
// directory. It must be a real directory that can be examined (else 241 or
// 242, as for create_work_dirs); a file that cannot be deleted ends the run
// with 243, naming it.
void clear_dir(const std::string& directory);
// The exit routine, run once the run's end is written: empties and removes the
// work directories and deletes the packer's output file unless it is kept.
void exit_cleanup(bool packing_file_kept);

}  // namespace run
