/*
 * Turns a package kind into a fixed three-character text for display.
 */
#include "run/packer_kind.h"

namespace run {

const char* packer_kind_name(PackerKind kind) {
    switch (kind) {
        case PackerKind::zip:
            return "ZIP";
        case PackerKind::arj:
            return "ARJ";
        case PackerKind::rar:
            return "RAR";
        case PackerKind::lzh:
            return "LZH";
        case PackerKind::unknown:
            break;
    }
    // Reached for unknown and for a number outside the enumeration, so the result is never null.
    return "???";
}

}  // namespace run
