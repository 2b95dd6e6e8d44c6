// The test of a new merged package before it replaces anything: an archiver
// may end with 0 and still have written a broken archive (jlha cuts a member
// short now and then; zip stores an empty member when reading an input fails).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "packages/archiver_kind.h"
#include "run/packer_kind.h"

namespace packages {

// Whether every file is in the listing, its name ignoring case (lhasa shows
// DOS names in lower case) and its size.
bool listing_holds(const std::vector<PackedFile>& listed, const std::vector<PackedFile>& files);

// Tests the archive with the checker of its kind (unzip -tqq, arj t, lhasa t,
// bsdtar -tf) and checks its listing against the files packed. Nothing when
// the checker is not installed: then the packer's status alone decides.
std::optional<bool> archive_verified(run::PackerKind kind, const std::string& archive,
                                     const std::vector<PackedFile>& files);

}  // namespace packages
