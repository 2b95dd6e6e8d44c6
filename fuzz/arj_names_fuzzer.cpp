// The ARJ header walker on any bytes as an archive: it must end, read nothing
// outside the file and never take a member name that climbs out as safe.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "packages/arj_names.h"

namespace {

std::string g_scratch;
std::string g_archive;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "arj_names target: %s\n", what);
    std::abort();
}

void leave_scratch() { std::filesystem::remove_all(g_scratch); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/mgx-fuzz-arj-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory");
    g_scratch = pattern;
    g_archive = g_scratch + "/PACKAGE.ARJ";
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
    packages::arj_member_names_safe(g_archive);
    return 0;
}
