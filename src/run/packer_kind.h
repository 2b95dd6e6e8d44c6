// The kinds of package, which are equally the archiver families. What each
// kind is (its name, signature and programs) is the table of archiver kinds'
// business (packages/archiver_kind.h).
#pragma once

#include <cstdint>

namespace run {

// The numbers are those the /P switch and the log lines show.
enum class PackerKind : std::uint8_t { unknown = 0, zip = 1, arj = 2, rar = 3, lzh = 4 };

// The number the log's Flags line shows.
constexpr int packer_kind_number(PackerKind kind) { return static_cast<int>(kind); }

}  // namespace run
