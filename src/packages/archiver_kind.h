// What an archiver kind is: the first bytes that name its archives, the
// programs that unpack, pack and test them with their arguments, and how its
// members are read in process. One record per kind, all in one table
// (archiver_kinds.cpp): adding a kind is adding a record. A program under the
// DOS name (PKZIP.EXE, ARJ.EXE, ...) on PATH is used as it is; otherwise the
// archivers Debian provides stand in for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packages/archive_listing.h"
#include "run/checked_io.h"
#include "run/packer_kind.h"

namespace packages {

// One archiver run.
struct PackerJob {
    std::string program;  // a located path
    std::vector<std::string> args;
    std::string work_dir;  // where the archiver runs; empty for the current directory
    bool native = false;   // a stand-in of ours, whose own chatter is discarded
};

// A file packed into a new archive, as its listing must name it.
struct PackedFile {
    std::string name;
    std::uint64_t size = 0;
    bool operator==(const PackedFile&) const = default;
};

// How a packer stores the members: compressed as the DOS packer does, or every
// member stored, the fallback when a compressed archive does not test whole.
enum class PackMethod { compressed, stored };

using Arguments = std::vector<std::string>;

struct ArchiverKind {
    run::PackerKind kind;
    const char* name;       // as the log shows it
    char letter;            // the /P letter that chooses it
    const char* extension;  // of the fixed name a package of the kind is read by
    // The two bytes at `magic_offset` that name an archive of the kind.
    std::size_t magic_offset;
    std::array<std::uint8_t, 2> magic;
    // The programs under their DOS names.
    const char* dos_unpacker;
    const char* dos_packer;
    Arguments (*dos_unpack_args)(const std::string& package, const std::string& dir);
    Arguments (*dos_pack_args)(const std::string& out, const std::string& pattern);
    // Debian's programs, each of which must be found, and their packages.
    std::vector<const char*> unpack_programs;
    std::vector<const char*> pack_programs;
    const char* debian_packages;
    // Whether merging a package of the kind needs its packer too (ZIP, the
    // kind every merge can fall back to).
    bool unpack_needs_packer;
    // Debian's programs at work: absolute paths in, a located program out.
    PackerJob (*unpack_job)(const std::string& package, const std::string& target);
    PackerJob (*pack_job)(const std::vector<std::string>& names,
                          const std::vector<std::string>& paths, const std::string& out,
                          PackMethod method);
    // Whether an archive that fails its test is packed once more, every member stored.
    bool retry_stored;
    // Whether the kind's packer stores names in the case given.
    bool keeps_case;
    // Whether the archive stores only names of printable ASCII: no byte below
    // 0x20, no 0x7F, none from 0x80.
    bool plain_names_only;
    // The program that tests a new archive, and its arguments.
    const char* checker;
    Arguments (*test_args)(const std::string& archive);
    // The members of an archive of the kind, read in process.
    ArchiveListing (*list_members)(const run::File& archive);
};

// The record of a kind; an unknown kind is packed and checked as ZIP.
const ArchiverKind& archiver_of(run::PackerKind kind);
// The kind's name: "???" for an unknown kind.
const char* kind_name(run::PackerKind kind);
// The kind that the first bytes of an archive name (unknown when none).
run::PackerKind kind_from_header(std::span<const std::uint8_t> header);
// The kind a /P letter chooses, in either case (unknown when none).
run::PackerKind kind_of_letter(char letter);

// The located path of a program on PATH, or empty.
std::string located(const char* program);

}  // namespace packages
