// What a package holds, read in process before any archiver sees it: the
// members with their names as stored, their declared sizes and types. The
// verdicts on them (unsafe names, two members for one packet file) and the
// check of a new merged package are made from this one listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/checked_io.h"
#include "run/packer_kind.h"

namespace packages {

enum class MemberType { regular, directory, other };

// One member of an archive.
struct ListedMember {
    std::string name;        // the stored bytes, parts joined by '/'
    std::uint64_t size = 0;  // the original size the archive declares
    MemberType type = MemberType::regular;
};

// Damaged: the archive contradicts itself or ends inside its headers.
// Cannot tell: the reader does not know the archive's format or method, so
// the unpacker decides.
enum class ListingOutcome { listed, damaged, cannot_tell };

struct ArchiveListing {
    ListingOutcome outcome = ListingOutcome::cannot_tell;
    std::vector<ListedMember> members;  // in the archive's order; complete only when listed
};

// The listing of the archive at `path` as a package of `kind`; ends the run
// with 241 or 242 when the file cannot be opened or read.
ArchiveListing list_archive(run::PackerKind kind, const std::string& path);

// The part of a member name that an unpacker told to drop paths keeps.
std::string kept_name(const std::string& name);
// True when a member name stays inside the directory it is unpacked to on
// every system that may unpack the merged package: not empty, not absolute,
// no ".." part, and no '\' or ':' (a path on DOS and Windows) or NUL anywhere.
bool member_name_safe(const std::string& name);
// The original sizes of all regular members together.
std::uint64_t declared_total(const ArchiveListing& listing);

enum class MemberVerdict {
    fine,
    unsafe,   // a member that is no regular file or directory, or whose name is unsafe
    damaged,  // two members that an unpacker writes to one packet file of `packet_id`
};
// The verdict on the members of a listed package; unsafe names are judged first.
MemberVerdict judge_members(const ArchiveListing& listing, const std::string& packet_id);

}  // namespace packages
