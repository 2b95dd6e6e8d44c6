// RAR: RAR.EXE, or Debian's bsdtar to unpack (libarchive reads RAR) and the
// non-free rar to pack where it is installed.
#include "packages/archiver_kinds.h"
#include "packages/libarchive_listing.h"

namespace packages {

namespace {

PackerJob bsdtar_job(const std::string& package, const std::string& target) {
    return {located("bsdtar"),
            {"-x", "--no-same-owner", "--no-same-permissions", "-f", package, "-C", target, "-s",
             ",.*/,,"},
            "",
            true};
}

// -ep stores the names without their paths, and -m5 asks for the strongest compression. The method
// is ignored, since retry_stored is false below.
PackerJob rar_job(const std::vector<std::string>&, const std::vector<std::string>& paths,
                  const std::string& out, PackMethod) {
    PackerJob job{located("rar"), {"a", "-ep", "-m5", out}, "", true};
    job.args.insert(job.args.end(), paths.begin(), paths.end());
    return job;
}

}  // namespace

// Reading and writing use different programs, so a machine may unpack this kind and yet lack its
// packer; packing_kind then falls back to ZIP.
const ArchiverKind k_rar_kind{
    .kind = run::PackerKind::rar,
    .name = "RAR",
    .letter = 'R',
    .extension = "RAR",
    .magic_offset = 0,
    .magic = {'R', 'a'},
    .dos_unpacker = "RAR.EXE",
    .dos_packer = "RAR.EXE",
    .dos_unpack_args = [](const std::string& package, const std::string& dir) -> Arguments {
        // The trailing slash makes RAR take the last argument as the destination directory, not as
        // a member to extract.
        return {"e", package, dir + "/"};
    },
    .dos_pack_args = [](const std::string& out, const std::string& pattern) -> Arguments {
        return {"a", "-ep", "-m5", out, pattern};
    },
    .unpack_programs = {"bsdtar"},
    .pack_programs = {"rar"},
    .debian_packages = "libarchive-tools, rar",
    .unpack_needs_packer = false,
    .unpack_job = bsdtar_job,
    .pack_job = rar_job,
    .retry_stored = false,
    .keeps_case = true,
    .plain_names_only = false,
    .checker = "bsdtar",
    .test_args = [](const std::string& archive) -> Arguments {
        return {"-tf", archive};
    },
    .list_members =
        [](const run::File& archive) {
            return list_with_libarchive(archive, LibarchiveFormat::rar);
        },
};

}  // namespace packages
