// Packing the merged packet into the merged package in the current directory.
#pragma once

#include <string>

namespace packages {

// <packet ID>.000, or <packet ID>.BWS with /E.
std::string merged_package_name();

// Packs the destination work directory into the merged package with the /P
// choice or the last package's kind; ends the run with 246 when that fails.
// An older merged package is replaced only once the new one exists.
void pack_merged_packet();

}  // namespace packages
