/*
 * Turns a set of files into plain archive members and hands a member list to the writer for the
 * wanted archive format.
 */
#include "support/hand_archives.h"

namespace testsupport {

std::vector<Member> members_of(const FileSet& files) {
    std::vector<Member> members;
    for (const auto& [name, bytes] : files) {
        members.push_back({name, bytes, false, {}});
    }
    return members;
}

Bytes hand_archive(ArchiveKind kind, const std::vector<Member>& members) {
    switch (kind) {
        case ArchiveKind::zip:
            return hand_zip(members);
        case ArchiveKind::arj:
            return hand_arj(members);
        case ArchiveKind::lha:
            return hand_lha(members);
        case ArchiveKind::rar:
            return hand_rar(members);
    }
    // Reached only when kind is none of the four values above.
    return {};
}

}  // namespace testsupport
