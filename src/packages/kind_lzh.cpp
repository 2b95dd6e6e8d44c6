// LHA (shown as LZH): LHA.EXE, or Debian's lhasa to unpack and test and jlha
// to pack; libarchive lists. jlha cannot report a failure, so packing needs
// lhasa too, to test its archive.
#include "packages/archiver_kinds.h"
#include "packages/libarchive_listing.h"
#include "platform/files.h"
#include "run/paths.h"

namespace packages {

namespace {

PackerJob lhasa_job(const std::string& package, const std::string& target) {
    return {located("lhasa"), {"-efiqw=" + target, package}, "", true};
}

// lh5 is the method DOS LHA itself writes; jlha's "z" stores every member
// ("o0" writes the very same archive as "o5"). jlha stores names as given,
// so it runs inside the directory and gets the bare names.
PackerJob jlha_job(const std::vector<std::string>& names, const std::vector<std::string>&,
                   const std::string& out, PackMethod method) {
    PackerJob job{located("jlha"),
                  {method == PackMethod::compressed ? "c1o5q" : "c1zq", out},
                  platform::absolute_path(run::k_dest_dir),
                  true};
    job.args.insert(job.args.end(), names.begin(), names.end());
    return job;
}

}  // namespace

const ArchiverKind k_lzh_kind{
    .kind = run::PackerKind::lzh,
    .name = "LZH",
    .letter = 'L',
    .extension = "LZH",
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
    .keeps_case = true,
    .plain_names_only = true,
    .checker = "lhasa",
    .test_args = [](const std::string& archive) -> Arguments {
        return {"t", archive};
    },
    .list_members =
        [](const run::File& archive) {
            return list_with_libarchive(archive, LibarchiveFormat::lha);
        },
};

}  // namespace packages
