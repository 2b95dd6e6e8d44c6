// ARJ: ARJ.EXE, or Debian's arj for both sides.
#include "packages/archiver_kinds.h"
#include "packages/listing_text.h"

namespace packages {

namespace {

PackerJob arj_unpack_job(const std::string& package, const std::string& target) {
    // arj adds ".arj" to a name without an extension; a trailing dot tells it
    // that the name has none.
    const std::string name = package.substr(package.rfind('/') + 1);
    const std::string archive = name.find('.') == std::string::npos ? package + "." : package;
    return {located("arj"), {"e", "-y", "-i", "-ht" + target, archive}, "", true};
}

PackerJob arj_pack_job(const std::vector<std::string>&, const std::vector<std::string>& paths,
                       const std::string& out, PackMethod) {
    PackerJob job{located("arj"), {"a", "-e", "-jm", "-2d", "-y", "-i", out}, "", true};
    job.args.insert(job.args.end(), paths.begin(), paths.end());
    return job;
}

// "001) NAME", then "Rev Host-OS Original Compressed ...".
std::vector<PackedFile> read_arj_listing(const std::string& listing) {
    std::vector<PackedFile> members;
    const std::vector<std::string> lines = text_lines(listing);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t mark = line.find(") ");
        if (mark == std::string::npos || !number_of(line.substr(0, mark))) continue;
        const std::vector<Token> stats = tokens_of(lines[i + 1]);
        if (stats.size() < 3) continue;
        const std::optional<std::uint64_t> size = number_of(text_of(lines[i + 1], stats[2]));
        if (size) members.push_back({line.substr(mark + 2), *size});
    }
    return members;
}

}  // namespace

const ArchiverKind k_arj_kind{
    .kind = run::PackerKind::arj,
    .name = "ARJ",
    .letter = 'A',
    .magic_offset = 0,
    .magic = {0x60, 0xEA},
    .dos_unpacker = "ARJ.EXE",
    .dos_packer = "ARJ.EXE",
    .dos_unpack_args = [](const std::string& package, const std::string& dir) -> Arguments {
        return {"e", package, dir};
    },
    .dos_pack_args = [](const std::string& out, const std::string& pattern) -> Arguments {
        return {"a", "-e", "-jm", out, pattern};
    },
    .unpack_programs = {"arj"},
    .pack_programs = {"arj"},
    .debian_packages = "arj",
    .unpack_needs_packer = false,
    .unpack_job = arj_unpack_job,
    .pack_job = arj_pack_job,
    .retry_stored = false,
    .checker = "arj",
    .test_args = [](const std::string& archive) -> Arguments {
        return {"t", "-y", archive};
    },
    .list_args = [](const std::string& archive) -> Arguments {
        return {"v", "-y", archive};
    },
    .read_listing = read_arj_listing,
};

}  // namespace packages
