// The packer programs: which kinds this machine can unpack and pack, and the
// argument vector of each job. A program under the DOS name (PKZIP.EXE,
// ARJ.EXE, ...) on PATH is used as it is; otherwise the archivers Debian
// provides stand in for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/packer_kind.h"

namespace packages {

enum class Side { unpack, pack };

// True when the programs of the kind are found for that side; ZIP always
// needs both its packer and its unpacker. Always true for an unknown kind.
bool packer_available(run::PackerKind kind, Side side);

// One packer run.
struct PackerJob {
    std::string program;  // a located path
    std::vector<std::string> args;
    std::string work_dir;  // where the packer runs; empty for the current directory
    bool native = false;   // a stand-in of ours, whose own chatter is discarded
};

// The unpacking of a package into the source work directory; program empty
// when no packer is found.
PackerJob unpack_job(run::PackerKind kind, const std::string& package_path);
// How jlha packs: lh5, the method DOS LHA itself writes, or every member
// stored, the fallback when an lh5 archive does not test whole.
enum class LhaMethod { lh5, stored };

// The packing of `files` (names in the destination work directory, in name
// order) into `out`; program empty when no packer is found.
PackerJob pack_job(run::PackerKind kind, const std::vector<std::string>& files,
                   const std::string& out, LhaMethod method = LhaMethod::lh5);

// The base of the archivers' time limit: MGX_TIME_LIMIT's value when it is a
// positive number of seconds (for slow machines), else 60.
unsigned time_limit_base(const char* setting);
// Seconds an archiver may run on this many bytes of input before it is killed:
// the base and 2 seconds per MiB.
unsigned packer_time_limit(std::uint64_t input_bytes);

}  // namespace packages
