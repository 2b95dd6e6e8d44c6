/*
 * Finds the archiver programs of a kind on this machine, builds the job that runs one, and works
 * out how long it may take. A DOS program found by the search is preferred on both sides; the
 * native programs count only when it is absent. The availability checks and the job builders look
 * programs up separately, so their order of preference must stay the same.
 */
#include "packages/packers.h"

#include <cstdlib>
#include <optional>

#include "platform/files.h"
#include "platform/process.h"
#include "run/paths.h"

namespace packages {

namespace {

// An empty list counts as found.
bool all_found(const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (!platform::search_path(name)) return false;
    }
    return true;
}

bool side_available(const ArchiverKind& archiver, Side side) {
    if (side == Side::unpack) {
        return platform::search_path(archiver.dos_unpacker).has_value() ||
               all_found(archiver.unpack_programs);
    }
    return platform::search_path(archiver.dos_packer).has_value() ||
           all_found(archiver.pack_programs);
}

}  // namespace

bool packer_available(run::PackerKind kind, Side side) {
    if (kind == run::PackerKind::unknown) return true;
    const ArchiverKind& archiver = archiver_of(kind);
    if (archiver.unpack_needs_packer) {
        // Both sides are checked whichever one was asked for.
        return side_available(archiver, Side::unpack) && side_available(archiver, Side::pack);
    }
    return side_available(archiver, side);
}

PackerJob unpack_job(run::PackerKind kind, const std::string& package_path) {
    const ArchiverKind& archiver = archiver_of(kind);
    if (const std::optional<std::string> dos = platform::search_path(archiver.dos_unpacker)) {
        return {*dos, archiver.dos_unpack_args(package_path, run::k_source_dir), "", false};
    }
    // Absolute paths: arj reads a leading '!' or '-' as something other than a name.
    return archiver.unpack_job(platform::absolute_path(package_path),
                               platform::absolute_path(run::k_source_dir));
}

PackerJob pack_job(run::PackerKind kind, const std::vector<std::string>& files,
                   const std::string& out, PackMethod method) {
    const ArchiverKind& archiver = archiver_of(kind);
    // The DOS packer gets a wildcard over the destination directory, so neither `files` nor
    // `method` reaches it.
    if (const std::optional<std::string> dos = platform::search_path(archiver.dos_packer)) {
        return {*dos, archiver.dos_pack_args(out, std::string(run::k_dest_dir) + "/*.*"), "",
                false};
    }
    // Each path stands at the same index as its name in `files`.
    std::vector<std::string> paths;
    for (const std::string& name : files) {
        paths.push_back(platform::absolute_path(run::merge_path(run::k_dest_dir, name, "")));
    }
    return archiver.pack_job(files, paths, platform::absolute_path(out), method);
}

unsigned time_limit_base(const char* setting) {
    constexpr unsigned k_default_seconds = 60;
    if (setting == nullptr || *setting == '\0') return k_default_seconds;
    std::uint64_t value = 0;
    for (const char* c = setting; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return k_default_seconds;
        value = value * 10u + static_cast<unsigned>(*c - '0');
        // Checking after each digit keeps `value` within 32 bits before the next multiplication,
        // so no digit string can wrap it; 4294967296 gives 60.
        if (value > 0xFFFFFFFFu) return k_default_seconds;
    }
    return value == 0 ? k_default_seconds : static_cast<unsigned>(value);
}

unsigned packer_time_limit(std::uint64_t input_bytes) {
    // Rounds up to whole MiB: 1 byte counts as 1, giving 62 seconds on the default base, and 0
    // bytes adds nothing.
    const std::uint64_t mebibytes = (input_bytes + (1u << 20) - 1) >> 20;
    const std::uint64_t seconds = time_limit_base(std::getenv("MGX_TIME_LIMIT")) + 2u * mebibytes;
    return seconds > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(seconds);
}

}  // namespace packages
