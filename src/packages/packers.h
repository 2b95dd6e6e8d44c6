// The archiver programs of each kind at work: which kinds this machine can
// unpack and pack, and the job of each run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packages/archiver_kind.h"
#include "run/packer_kind.h"

namespace packages {

enum class Side { unpack, pack };

// True when the programs of the kind are found for that side; a kind whose
// unpacking needs its packer too needs both. Always true for an unknown kind.
bool packer_available(run::PackerKind kind, Side side);

// The unpacking of a package into the source work directory; program empty
// when no packer is found.
PackerJob unpack_job(run::PackerKind kind, const std::string& package_path);

// The packing of `files` (names in the destination work directory, in name
// order) into `out`; program empty when no packer is found.
PackerJob pack_job(run::PackerKind kind, const std::vector<std::string>& files,
                   const std::string& out, PackMethod method = PackMethod::compressed);

// The base of the archivers' time limit: MGX_TIME_LIMIT's value when it is a
// positive number of seconds (for slow machines), else 60.
unsigned time_limit_base(const char* setting);
// Seconds an archiver may run on this many bytes of input before it is killed:
// the base and 2 seconds per MiB.
unsigned packer_time_limit(std::uint64_t input_bytes);

}  // namespace packages
