// The package loop: every package is identified, unpacked and merged in turn,
// then the merged packet is assembled.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "merge/merge_state.h"
#include "packages/unpack.h"
#include "platform/dir_search.h"
#include "run/options.h"
#include "run/run_state.h"

namespace mgx {

// The packages of a merge, in the order they are merged, and how each one's
// packet comes to lie in the source work directory: identified and unpacked
// by its archiver in a run, laid there as an archiver would in tests.
struct PackageSource {
    std::vector<platform::FoundFile> files;
    // `merged_bases` is the sum of the DAT and FTI bases so far, for the
    // free-space request.
    std::function<packages::UnpackOutcome(const platform::FoundFile& found,
                                          std::uint64_t merged_bases)>
        unpack;
};

// The files the file specifications find, each to be unpacked by its archiver.
// Ends the run with 242 when a directory or a matching file cannot be read.
PackageSource found_packages(const run::Options& options);

// The middle of a run: each package of `source` merged in turn into
// `merging` (all its areas, or the /A area), until the user stops the loop;
// gives what became of the packages.
run::PackagesSeen merge_packages(const run::Options& options, const PackageSource& source,
                                 merge::MergeState& merging);

// After the last package: the merged packet's index files written, and the
// area list and index table given back.
void assemble_packet(const run::Options& options, merge::MergeState& merging);

}  // namespace mgx
