// The kinds of package, which are equally the packer program families.
#pragma once

#include <cstdint>

namespace run {

// The numbers are those the /P switch and the log lines show.
enum class PackerKind : std::uint8_t { unknown = 0, zip = 1, arj = 2, rar = 3, lzh = 4 };

// "???", "ZIP", "ARJ", "RAR", "LZH". The kind of LHA archives is shown as "LZH".
const char* packer_kind_name(PackerKind kind);

// The number the log's Flags line shows.
constexpr int packer_kind_number(PackerKind kind) { return static_cast<int>(kind); }

}  // namespace run
