// ZIP: PKUNZIP.EXE and PKZIP.EXE, or Debian's unzip and zip. ZIP is the kind
// every merge can fall back to, so merging one needs both programs.
#include "packages/archiver_kinds.h"
#include "packages/zip_directory.h"
#include "platform/files.h"
#include "run/paths.h"

namespace packages {

namespace {

PackerJob unzip_job(const std::string& package, const std::string& target) {
    return {located("unzip"), {"-qq", "-j", "-o", package, "-d", target}, "", true};
}

PackerJob zip_job(const std::vector<std::string>&, const std::vector<std::string>& paths,
                  const std::string& out, PackMethod) {
    // Its temporary file goes into the work directory, which is emptied
    // however the run ends, not beside the merged package.
    PackerJob job{located("zip"),
                  {"-j", "-9", "-q", "-X", "-D", "-MM", "-nw", "-b",
                   platform::absolute_path(run::k_dest_dir), out},
                  "",
                  true};
    job.args.insert(job.args.end(), paths.begin(), paths.end());
    return job;
}

}  // namespace

const ArchiverKind k_zip_kind{
    .kind = run::PackerKind::zip,
    .name = "ZIP",
    .letter = 'Z',
    .extension = "ZIP",
    .magic_offset = 0,
    .magic = {'P', 'K'},
    .dos_unpacker = "PKUNZIP.EXE",
    .dos_packer = "PKZIP.EXE",
    .dos_unpack_args = [](const std::string& package, const std::string& dir) -> Arguments {
        return {"-o", package, dir};
    },
    .dos_pack_args = [](const std::string& out, const std::string& pattern) -> Arguments {
        return {"-a", "-ex", out, pattern};
    },
    .unpack_programs = {"unzip"},
    .pack_programs = {"zip"},
    .debian_packages = "unzip, zip",
    .unpack_needs_packer = true,
    .unpack_job = unzip_job,
    .pack_job = zip_job,
    .retry_stored = false,
    .keeps_case = true,
    .plain_names_only = false,
    .checker = "unzip",
    .test_args = [](const std::string& archive) -> Arguments {
        return {"-tqq", archive};
    },
    .list_members = list_zip,
};

}  // namespace packages
