// The one record that holds all state of a run. Each field has one writer,
// named beside it; every other step only reads it. Tests reset the record
// with reset_run_state().
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dir_search.h"
#include "records/file_stamp.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "run/packer_kind.h"

namespace run {

struct Switches {
    std::uint16_t X = 1;                 // reader records carried; 0 after /X
    std::uint16_t S = 0;                 // sort by date
    PackerKind P = PackerKind::unknown;  // the /P choice; unknown: the last package's kind
    std::uint16_t N = 0;                 // copy NewFiles.BW
    std::uint16_t F = 0;                 // delete merged packages (confirmed)
    std::uint16_t E = 0;                 // .BWS instead of .000
    std::uint16_t D = 0;                 // mark duplicates
    std::uint16_t A = 0;                 // single-area mode: the area number; 0 for all
};

// One file specification of the command line.
struct FileSpec {
    std::string text;       // the argument unchanged
    std::string directory;  // its directory part ("" or ending in '/')
};

// One merged area: the description that won and where it came from.
struct AreaNode {
    std::uint16_t index = 0;   // order of creation; never changes
    records::FileStamp stamp;  // stamp of the INF whose description the node holds
    records::InfArea area{};
};

// The merged areas in ascending key order. Beside the ordered map, a lookup by
// area-number text lets a MIX record find its area at once; it follows a
// node's text when a newer description replaces it.
struct AreaList {
    std::map<std::uint16_t, AreaNode> nodes;                 // by area key
    std::unordered_map<std::string, std::uint16_t> by_text;  // area-number text -> key
};

struct RunState {
    // Log and console (run/log.cpp, run/console.cpp).
    std::string log_line;             // LogLine: the last message placed
    std::string console_last_output;  // the last output when it was a progress line, else empty
    // Run sequence (run_sequence.cpp): progress lines only on a terminal, where
    // each overwrites the last; in a file or pipe they would pile up.
    bool show_progress = true;

    // Memory (run/memory.cpp): the size checked_alloc is asking for, 0 otherwise.
    std::size_t alloc_request = 0;

    // Command line (cmdline/command_line.cpp).
    Switches switches;
    std::string packet_id;
    std::vector<FileSpec> file_specs;  // all name the same packet ID

    // Package loop (package_loop.cpp).
    PackerKind package_type = PackerKind::unknown;           // kind of the last file found
    std::vector<platform::FoundFile> packages_found;         // every file the search yielded
    std::vector<platform::FoundFile> packages_merged_whole;  // all areas of them merged
    unsigned packages_left_behind = 0;  // packages skipped by a failure, not for being none
    std::uint32_t dat_base =
        0;  // destination DAT length before this package (/A: its running length)
    std::uint32_t fti_base = 0;  // $$_T_$$.FTI length before this package

    // Area list (merge/area_list.cpp).
    AreaList area_list;
    std::uint16_t area_count = 0;     // nodes created so far
    records::InfHeader inf_header{};  // header of the last package merged
    records::FileStamp inf_stamp;     // stamp of the current package's INF

    // Appending (merge/append.cpp): the area index of each record of
    // $$_T_$$.MIX, by position; its size is the MIX entry count.
    std::vector<std::uint16_t> area_index_table;

    // Single-area mode (merge/single_area.cpp): the chosen area's one MIX record.
    records::MixRecord single_area_mix;

    // Packing (packages/pack.cpp): the kind the merged package was packed with.
    PackerKind packer_used = PackerKind::unknown;

    // Removal (packages/removal.cpp): merged packages to delete under /F once
    // the merged package exists.
    std::vector<std::string> packages_to_remove;
};

extern RunState g_run;

void reset_run_state();

}  // namespace run
