// The four kinds of package MGX reads.
#pragma once

#include <string_view>

namespace testsupport {

enum class ArchiveKind { zip, arj, lha, rar };

inline constexpr ArchiveKind k_all_archive_kinds[] = {ArchiveKind::zip, ArchiveKind::arj,
                                                       ArchiveKind::lha, ArchiveKind::rar};

inline std::string_view kind_name(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::zip: return "zip";
    case ArchiveKind::arj: return "arj";
    case ArchiveKind::lha: return "lha";
    case ArchiveKind::rar: return "rar";
    }
    return "?";
}

}  // namespace testsupport
