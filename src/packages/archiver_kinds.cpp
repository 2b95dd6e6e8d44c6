#include "packages/archiver_kinds.h"

#include <array>
#include <functional>

#include "packages/archiver_kind.h"
#include "platform/process.h"

namespace packages {

namespace {

// In the order identification tries them: the LHA method id ("-lh5-") at byte
// 2 wins over the others' signatures at byte 0.
const std::array<std::reference_wrapper<const ArchiverKind>, 4> k_kinds{
    std::cref(k_lzh_kind), std::cref(k_zip_kind), std::cref(k_arj_kind), std::cref(k_rar_kind)};

// Gives null for a kind outside the table, leaving each caller to choose its own fallback.
const ArchiverKind* find_kind(run::PackerKind kind) {
    for (const ArchiverKind& archiver : k_kinds) {
        if (archiver.kind == kind) return &archiver;
    }
    return nullptr;
}

}  // namespace

const ArchiverKind& archiver_of(run::PackerKind kind) {
    const ArchiverKind* archiver = find_kind(kind);
    return archiver != nullptr ? *archiver : k_zip_kind;
}

const char* kind_name(run::PackerKind kind) {
    const ArchiverKind* archiver = find_kind(kind);
    return archiver != nullptr ? archiver->name : "???";
}

run::PackerKind kind_from_header(std::span<const std::uint8_t> header) {
    for (const ArchiverKind& archiver : k_kinds) {
        const std::size_t at = archiver.magic_offset;
        // The size is tested first so that short input is never read past its end. A signature at
        // offset 2 needs 4 bytes, one at 0 only 2.
        if (header.size() >= at + 2 && header[at] == archiver.magic[0] &&
            header[at + 1] == archiver.magic[1]) {
            return archiver.kind;
        }
    }
    return run::PackerKind::unknown;
}

run::PackerKind kind_of_letter(char letter) {
    // Clearing bit 0x20 turns 'z' (0x7A) into 'Z' (0x5A) and leaves capitals alone, so letters in
    // the table must be capitals.
    const char upper = static_cast<char>(static_cast<unsigned char>(letter) & 0xDFu);
    for (const ArchiverKind& archiver : k_kinds) {
        if (archiver.letter == upper) return archiver.kind;
    }
    return run::PackerKind::unknown;
}

std::string located(const char* program) { return platform::search_path(program).value_or(""); }

}  // namespace packages
