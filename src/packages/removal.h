// Deleting the merged packages under /F, once the merged package exists.
#pragma once

#include <string>

namespace packages {

// Notes a merged package for deletion.
void remove_package(const std::string& package_path);
// Deletes the noted packages, each shown as it goes.
void remove_merged_packages();

}  // namespace packages
