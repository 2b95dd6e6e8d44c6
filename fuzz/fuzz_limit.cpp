// Linked into the packet target in place of the program's own limit of a
// merged packet: /A copies text_length bytes for every message, zero bytes
// past the DAT's end, so a few headers may ask for gigabytes. With a limit of
// a MiB the program itself skips such a package, as it skips one that would
// pass 2 GiB, and every input still runs.
#include "merge/size_limit.h"

namespace merge {

std::uint64_t merged_file_limit() { return std::uint64_t{1} << 20; }

}  // namespace merge
