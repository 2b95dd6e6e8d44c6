#include "packages/removal.h"

#include <optional>
#include <string>

#include "packages/identify.h"
#include "packages/pack.h"
#include "platform/files.h"
#include "run/console.h"
#include "run/log.h"
#include "run/shown_text.h"

namespace packages {

namespace {

bool same_file(const platform::FileInfo& info, const platform::FileInfo& other) {
    return info.device == other.device && info.inode == other.inode;
}

// A file that took a merged package's name during the run, or a package
// written to since, holds mail that was not merged.
bool as_merged(const platform::FileInfo& now, const platform::FoundFile& found) {
    return now.device == found.device && now.inode == found.inode && now.size == found.size &&
           now.modified_seconds == found.modified_seconds &&
           now.modified_nanoseconds == found.modified_nanoseconds;
}

void report_not_deleted(const std::string& path, int error) {
    const std::string line = run::format("%s: %s, not deleted\n", run::shown(path).c_str(),
                                         platform::error_text(error).c_str());
    run::log_only(line);
    run::print_error(line);
}

void remove_package(const std::string& path, const platform::FoundFile& found,
                    const std::optional<platform::FileInfo>& merged) {
    const std::optional<platform::FileInfo> now = platform::file_info(path);
    if (!now) return report_not_deleted(path, platform::last_error());
    // An earlier merged package taken as input has just been replaced by the
    // new one under the same name.
    if (merged && same_file(*now, *merged)) return;
    if (!as_merged(*now, found)) {
        run::log_and_print(
            run::format("%s changed after it was merged, not deleted\n", run::shown(path).c_str()));
        return;
    }
    platform::make_writable(path);
    if (platform::delete_file(path) != 0) return report_not_deleted(path, platform::last_error());
    run::log_and_print(run::format("/F request, %s is delete\n", run::shown(path).c_str()));
}

}  // namespace

void remove_merged_packages(const run::Options& options,
                            const std::vector<platform::FoundFile>& merged_whole) {
    if (options.switches.F == 0) return;
    const std::optional<platform::FileInfo> merged =
        platform::file_info(merged_package_name(options));
    for (const platform::FoundFile& found : merged_whole) {
        remove_package(package_path(found), found, merged);
    }
}

}  // namespace packages
