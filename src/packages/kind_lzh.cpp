// LHA (shown as LZH): LHA.EXE, or Debian's lhasa to unpack, test and list and
// jlha to pack. jlha cannot report a failure, so packing needs lhasa too, to
// check its archive.
#include "packages/archiver_kinds.h"
#include "packages/listing_text.h"
#include "platform/files.h"
#include "run/paths.h"

namespace packages {

namespace {

PackerJob lhasa_job(const std::string& package, const std::string& target) {
    return {located("lhasa"), {"-efiqw=" + target, package}, "", true};
}

// lh5 is the method DOS LHA itself writes. jlha stores names as given, so it
// runs inside the directory and gets the bare names.
PackerJob jlha_job(const std::vector<std::string>& names, const std::vector<std::string>&,
                   const std::string& out, PackMethod method) {
    PackerJob job{located("jlha"),
                  {method == PackMethod::compressed ? "c1o5q" : "c1o0q", out},
                  platform::absolute_path(run::k_dest_dir),
                  true};
    job.args.insert(job.args.end(), names.begin(), names.end());
    return job;
}

// PERMSSN UID GID SIZE RATIO STAMP(3) NAME; a DOS archive shows no UID/GID.
std::vector<PackedFile> read_lhasa_listing(const std::string& listing) {
    std::vector<PackedFile> members;
    for (const std::string& row : table_rows(listing)) {
        const std::vector<Token> tokens = tokens_of(row);
        for (std::size_t r = 1; r < tokens.size(); ++r) {
            const std::string ratio = text_of(row, tokens[r]);
            if (ratio.size() > 1 && ratio.back() == '%') {
                if (const auto member = member_at(row, tokens, r - 1, r + 4)) {
                    members.push_back(*member);
                }
                break;
            }
        }
    }
    return members;
}

}  // namespace

const ArchiverKind k_lzh_kind{
    .kind = run::PackerKind::lzh,
    .name = "LZH",
    .letter = 'L',
    .magic_offset = 2,
    .magic = {'-', 'l'},
    .dos_unpacker = "LHA.EXE",
    .dos_packer = "LHA.EXE",
    .dos_unpack_args = [](const std::string& package, const std::string& dir) -> Arguments {
        return {"e", "-m", package, dir + "/", "*.*"};
    },
    .dos_pack_args = [](const std::string& out, const std::string& pattern) -> Arguments {
        return {"a", "-m", out, pattern};
    },
    .unpack_programs = {"lhasa"},
    .pack_programs = {"jlha", "lhasa"},
    .debian_packages = "lhasa, jlha-utils",
    .unpack_needs_packer = false,
    .unpack_job = lhasa_job,
    .pack_job = jlha_job,
    // jlha cuts a member short now and then, in lh5 too, and ends with 0 all
    // the same; stored members it writes whole.
    .retry_stored = true,
    .checker = "lhasa",
    .test_args = [](const std::string& archive) -> Arguments {
        return {"t", archive};
    },
    .list_args = [](const std::string& archive) -> Arguments {
        return {"l", archive};
    },
    .read_listing = read_lhasa_listing,
};

}  // namespace packages
