// Deleting the merged packages under /F, once the merged package exists.
#pragma once

#include <vector>

#include "platform/dir_search.h"
#include "run/options.h"

namespace packages {

// With /F, deletes the packages merged whole, each shown as it goes.
void remove_merged_packages(const run::Options& options,
                            const std::vector<platform::FoundFile>& merged_whole);

}  // namespace packages
