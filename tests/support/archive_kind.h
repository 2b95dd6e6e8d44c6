// The four kinds of package MGX reads, and the archivers the tests need for each.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

enum class ArchiveKind { zip, arj, lha, rar };

inline constexpr ArchiveKind k_all_archive_kinds[] = {ArchiveKind::zip, ArchiveKind::arj,
                                                      ArchiveKind::lha, ArchiveKind::rar};

inline std::string_view kind_name(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::zip:
            return "zip";
        case ArchiveKind::arj:
            return "arj";
        case ArchiveKind::lha:
            return "lha";
        case ArchiveKind::rar:
            return "rar";
    }
    return "?";
}

// A program the tests (and mgx) run for a kind, and the Debian package that has it.
struct Archiver {
    const char* program;
    const char* debian_package;
};

// Everything that packs and reads the kind: zip and unzip; arj; jlha and lhasa;
// bsdtar (RAR is read only, and its packages are written by hand).
std::vector<Archiver> archivers_of(ArchiveKind kind);

// "needs unzip (Debian package unzip)" for the first program of the kinds
// that is not installed in /usr/bin, or nothing when all are.
std::optional<std::string> missing_archiver(std::initializer_list<ArchiveKind> kinds);

// Skips the current test (GTEST_SKIP) when an archiver of the kinds is not
// installed. Called from a fixture's SetUp, the test body then does not run;
// in a test body, return when testing::Test::IsSkipped() says so.
void require_archivers(std::initializer_list<ArchiveKind> kinds);

}  // namespace testsupport

// In a test body: skips the test and returns when an archiver of the kinds
// given is not installed.
#define MGX_REQUIRE_ARCHIVERS(...)                       \
    do {                                                 \
        ::testsupport::require_archivers({__VA_ARGS__}); \
        if (::testing::Test::IsSkipped()) return;        \
    } while (false)
