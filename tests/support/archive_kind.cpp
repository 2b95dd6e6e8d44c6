/*
 * Maps each package kind to the programs that pack and read it, and looks for them so that a test
 * is skipped when one is missing. require_archivers asks missing_archiver, which walks the lists
 * from archivers_of and stops at the first program it cannot execute.
 */
#include "support/archive_kind.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

std::vector<Archiver> archivers_of(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::zip:
            return {{"zip", "zip"}, {"unzip", "unzip"}};
        case ArchiveKind::arj:
            return {{"arj", "arj"}};
        case ArchiveKind::lha:
            return {{"jlha", "jlha-utils"}, {"lhasa", "lhasa"}};
        case ArchiveKind::rar:
            return {{"bsdtar", "libarchive-tools"}};
    }
    // Reached only with a value outside the enum; the empty list then requires nothing.
    return {};
}

std::optional<std::string> missing_archiver(std::initializer_list<ArchiveKind> kinds) {
    for (const ArchiveKind kind : kinds) {
        for (const Archiver& archiver : archivers_of(kind)) {
            // PATH is not searched, because archive_tools.cpp runs the archivers by these same
            // full paths.
            const std::string path = std::string("/usr/bin/") + archiver.program;
            if (::access(path.c_str(), X_OK) != 0) {
                return "needs " + std::string(archiver.program) + " (Debian package " +
                       archiver.debian_package + ")";
            }
        }
    }
    return std::nullopt;
}

void require_archivers(std::initializer_list<ArchiveKind> kinds) {
    if (const std::optional<std::string> missing = missing_archiver(kinds))
        GTEST_SKIP() << *missing;
}

}  // namespace testsupport
