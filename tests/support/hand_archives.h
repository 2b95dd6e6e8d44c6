// Stored (uncompressed) archives written byte by byte, so tests control every name, link and
// header field, and so RAR packages exist at all without a RAR packer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/archive_kind.h"
#include "support/bytes.h"
#include "support/files.h"

namespace testsupport {

struct Member {
    std::string name{};  // stored as given: "../evil", "/tmp/abs/path" and "sub/dir/file" too
    Bytes bytes{};
    bool is_symlink = false;
    std::string link_target{};
    // Unix permission bits (0644, 04755, 0): the member is then stored as made
    // on Unix with them; without, as an ordinary DOS member.
    std::optional<std::uint32_t> unix_mode{};
    // ZIP only: the central directory's name where it differs from the local header's.
    std::string central_name{};
};

// One ordinary member per file, in name order.
std::vector<Member> members_of(const FileSet& files);

// Local headers, central directory and end record. Links use a Unix "made by" and S_IFLNK
// external attributes, with the target as the data; a member with Unix permissions a Unix
// "made by" and S_IFREG with them.
Bytes hand_zip(const std::vector<Member>& members);

// Main header, file headers and end marker. Links are ARJ's own "UNIX special file" type
// with the target in a 'U' extended header, as arj 3.x for Unix stores them (its packer
// follows links instead of storing them, so only a hand-made archive holds one). Debian's
// arj 3.10 restores such a link only when its target is relative and stays inside. A member
// with Unix permissions is Unix-hosted with them as its access mode.
Bytes hand_arj(const std::vector<Member>& members);

// Level 0 (DOS style, '\' separators, header checksum) or level 2 (Unix, extended headers,
// header CRC-16). Links are "-lhd-" entries named "name|target" with mode 0120777; at level
// 2 a member's Unix permissions stand in its mode header (0644 when it has none).
Bytes hand_lha(const std::vector<Member>& members, int level = 2);

// RAR 4.x: marker, main header, stored (method 0x30) file headers, end block. Ordinary
// members are DOS-hosted; links are Unix-hosted with S_IFLNK attributes and the target as
// data, members with Unix permissions Unix-hosted with S_IFREG and them.
Bytes hand_rar(const std::vector<Member>& members);

// The writer for kind (LHA at level 2).
Bytes hand_archive(ArchiveKind kind, const std::vector<Member>& members);

}  // namespace testsupport
