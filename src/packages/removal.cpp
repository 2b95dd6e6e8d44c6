#include "packages/removal.h"

#include "packages/pack.h"
#include "platform/files.h"
#include "run/log.h"
#include "run/run_state.h"

namespace packages {

using run::g_run;

void remove_package(const std::string& package_path) {
    g_run.packages_to_remove.push_back(package_path);
}

void remove_merged_packages() {
    const std::string merged = merged_package_name();
    for (const std::string& path : g_run.packages_to_remove) {
        // An earlier merged package taken as input has just been replaced by
        // the new one under the same name.
        // When that cannot be told, the file is kept.
        if (platform::same_file(path, merged).value_or(true)) continue;
        platform::make_writable(path);
        if (platform::delete_file(path) == 0) {
            run::log_and_print(run::format("/F request, %s is delete\n", path.c_str()));
        }
    }
    g_run.packages_to_remove.clear();
}

}  // namespace packages
