#include "packages/removal.h"

#include "packages/identify.h"
#include "packages/pack.h"
#include "platform/files.h"
#include "run/log.h"

namespace packages {

void remove_merged_packages(const run::Options& options,
                            const std::vector<platform::FoundFile>& merged_whole) {
    if (options.switches.F == 0) return;
    const std::string merged = merged_package_name(options);
    for (const platform::FoundFile& found : merged_whole) {
        const std::string path = package_path(found);
        // An earlier merged package taken as input has just been replaced by
        // the new one under the same name.
        // When that cannot be told, the file is kept.
        if (platform::same_file(path, merged).value_or(true)) continue;
        platform::make_writable(path);
        if (platform::delete_file(path) == 0) {
            run::log_and_print(run::format("/F request, %s is delete\n", path.c_str()));
        }
    }
}

}  // namespace packages
