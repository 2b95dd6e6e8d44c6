// Deleting the merged packages under /F, once the merged package exists.
#pragma once

#include <vector>

#include "platform/dir_search.h"
#include "run/options.h"

namespace packages {

// With /F, deletes the packages merged whole, each shown as it goes: only
// each one as it was merged (device, inode, size and modification time), and
// never the new merged package that took an input's name. Neither a file
// kept nor a deletion that failed changes the run's status.
void remove_merged_packages(const run::Options& options,
                            const std::vector<platform::FoundFile>& merged_whole);

}  // namespace packages
