// The record of a run, made by the run sequence and handed down in parts:
// each step takes what it needs. Each part has one writer, named beside it.
#pragma once

#include <vector>

#include "platform/dir_search.h"
#include "run/options.h"
#include "run/packer_kind.h"

namespace run {

// What the package loop learned of the files the search yielded.
struct PackagesSeen {
    PackerKind last_kind = PackerKind::unknown;     // kind of the last file found
    std::vector<platform::FoundFile> found;         // every file the search yielded
    std::vector<platform::FoundFile> merged_whole;  // all areas of them merged
    unsigned merged = 0;                            // packages merged, whole or (/A) their one area
    unsigned left_behind = 0;  // packages skipped by a failure, not for being none
};

struct RunState {
    Options options;        // the command line (cmdline/command_line.cpp)
    PackagesSeen packages;  // the package loop (package_loop.cpp)
};

}  // namespace run
