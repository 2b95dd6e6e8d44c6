// The test of a new merged package before it replaces anything: an archiver
// may end with 0 and still have written a broken archive (jlha cuts a member
// short now and then; zip stores an empty member when reading an input fails).
#pragma once

#include <string>
#include <vector>

#include "packages/archive_listing.h"
#include "packages/archiver_kind.h"
#include "run/packer_kind.h"

namespace packages {

// A line for each way the listing differs from the files packed, naming the
// member: one missing, one of another size, one that was not packed. Names
// are compared byte for byte, ignoring the case of ASCII letters where
// `ignore_case`. None when the archive holds exactly the files.
std::vector<std::string> listing_differences(const ArchiveListing& listing,
                                             const std::vector<PackedFile>& files,
                                             bool ignore_case);

// Tests the archive with the checker of its kind (unzip -tqq, arj t, lhasa t,
// bsdtar -tf) where it is installed, then reads its members in process and
// compares them with the files packed, logging and showing each difference.
bool archive_verified(run::PackerKind kind, const std::string& archive,
                      const std::vector<PackedFile>& files, bool ignore_case);

}  // namespace packages
