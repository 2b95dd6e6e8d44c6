// Deleting the merged packages under /F, once the merged package exists.
#pragma once

#include <vector>

#include "platform/dir_search.h"
#include "run/options.h"

namespace packages {

// With /F, deletes each package merged whole that is still as it was merged
// (device, inode, size and modification time), each shown as it goes, and
// passes over the new merged package under an input's name; a file kept or a
// deletion that failed gets a line and leaves the run's status as it is.
void remove_merged_packages(const run::Options& options,
                            const std::vector<platform::FoundFile>& merged_whole);

}  // namespace packages
