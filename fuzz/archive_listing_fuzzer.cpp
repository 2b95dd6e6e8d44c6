// Any bytes as a package of each kind to the in-process listing (the ZIP
// directory reader, the ARJ header walker, libarchive's LHA and RAR readers
// behind MGX's own callbacks) and the verdict on its members: each must end
// and read nothing outside the file, a listing that is not whole gives no
// members, and no member whose name climbs out passes the verdict.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "packages/archive_listing.h"
#include "run/paths.h"

namespace {

std::string g_scratch;
std::string g_archive;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "archive_listing target: %s\n", what);
    std::abort();
}

void leave_scratch() { std::filesystem::remove_all(g_scratch); }

bool climbs_out(const std::string& name) {
    return name.empty() || name.front() == '/' || name == ".." || name.starts_with("../") ||
           name.ends_with("/..") || name.find("/../") != std::string::npos;
}

void check_listing(const packages::ArchiveListing& listing) {
    if (listing.outcome != packages::ListingOutcome::listed) {
        if (!listing.members.empty()) fail("members of an archive that is not listed whole");
        return;
    }
    if (packages::judge_members(listing, "MYBBS") == packages::MemberVerdict::unsafe) return;
    for (const packages::ListedMember& member : listing.members) {
        if (climbs_out(member.name)) fail("a member that climbs out passed the verdict");
        if (member.type == packages::MemberType::other) fail("a link passed the verdict");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/mgx-fuzz-listing-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory");
    g_scratch = pattern;
    g_archive = g_scratch + "/PACKAGE";
    std::atexit(leave_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int file = open(g_archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) fail("cannot create the archive");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(file, data + done, size - done);
        if (put <= 0) fail("cannot write the archive");
        done += static_cast<std::size_t>(put);
    }
    close(file);
    for (const run::PackerKind kind :
         {run::PackerKind::zip, run::PackerKind::arj, run::PackerKind::lzh, run::PackerKind::rar}) {
        check_listing(packages::list_archive(kind, g_archive));
    }
    return 0;
}
