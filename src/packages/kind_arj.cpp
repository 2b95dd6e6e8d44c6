// ARJ: ARJ.EXE, or Debian's arj for both sides.
#include "packages/archiver_kinds.h"
#include "packages/arj_names.h"

namespace packages {

namespace {

// The target directory is joined to -ht as one argument, because the switch carries its value
// directly. The -y answers arj's questions with yes, so none of them holds up the run.
PackerJob arj_unpack_job(const std::string& package, const std::string& target) {
    return {located("arj"), {"e", "-y", "-i", "-ht" + target, package}, "", true};
}

// The bare names are not needed: arj gets the paths, and -e keeps the directories out of the
// stored names. The method is ignored, as retry_stored is false for this kind and pack_and_test
// then never asks for stored members.
PackerJob arj_pack_job(const std::vector<std::string>&, const std::vector<std::string>& paths,
                       const std::string& out, PackMethod) {
    PackerJob job{located("arj"), {"a", "-e", "-jm", "-2d", "-y", "-i", out}, "", true};
    job.args.insert(job.args.end(), paths.begin(), paths.end());
    return job;
}

}  // namespace

// Because plain_names_only is set, can_be_stored leaves out files whose names hold control or
// non-ASCII bytes before pack_job sees the list.
const ArchiverKind k_arj_kind{
    .kind = run::PackerKind::arj,
    .name = "ARJ",
    .letter = 'A',
    .extension = "ARJ",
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
    .keeps_case = true,
    .plain_names_only = true,
    .checker = "arj",
    .test_args = [](const std::string& archive) -> Arguments {
        return {"t", "-y", archive};
    },
    .list_members = list_arj,
};

}  // namespace packages
