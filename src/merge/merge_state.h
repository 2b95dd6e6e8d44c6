// The record of merging, which the package loop fills package by package and
// the final assembly reads: the merged areas, the index of the intermediate
// MIX records, the merged INF header and the bases that rebase a package.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/file_stamp.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "run/paths.h"

namespace merge {

// One merged area: the description that won and where it came from.
struct AreaNode {
    std::uint16_t index = 0;   // order of creation; never changes
    records::FileStamp stamp;  // stamp of the INF whose description the node holds
    records::InfArea area{};
};

// The merged areas in ascending key order. Beside the ordered map, a lookup by
// area-number text lets a MIX record find its area at once, and one by echo
// tag lets a package's record find the area it names wherever it stands; both
// follow a node's record as it changes or moves.
struct AreaList {
    std::map<std::uint16_t, AreaNode> nodes;                 // by area key
    std::unordered_map<std::string, std::uint16_t> by_text;  // area-number text -> key
    // Echo tag with a to z folded -> the keys of the nodes whose record carries it.
    std::unordered_map<std::string, std::vector<std::uint16_t>> by_tag;
};

struct MergeState {
    // Where the merged packet is built: run::merged_packet_files of the
    // packet ID, set once the command line has named it.
    run::PacketFiles merged;

    // Area list (merge/area_list.cpp).
    AreaList area_list;
    std::uint16_t area_count = 0;     // nodes created so far
    records::InfHeader inf_header{};  // header of the last package merged
    records::FileStamp inf_stamp;     // stamp of the current package's INF

    // Appending (merge/append.cpp): the area index of each record of
    // $$_T_$$.MIX, by position; its size is the MIX entry count.
    std::vector<std::uint16_t> area_index_table;

    // The current package's area records in INF order, each number once
    // (merge/area_list.cpp).
    std::vector<records::InfArea> package_areas;

    // Single-area mode (merge/single_area.cpp): the chosen area's one MIX record.
    records::MixRecord single_area_mix;
    // The first package that lists the chosen number (empty until one does)
    // and the echo tag it gives it; whether a package that tags it otherwise
    // has been reported.
    std::string chosen_tag_package;
    std::string chosen_tag;
    bool chosen_tags_differ = false;

    // The package loop: the destination DAT's length before the package in
    // hand (/A: its running length), and $$_T_$$.FTI's.
    std::uint32_t dat_base = 0;
    std::uint32_t fti_base = 0;
};

// The most records $$_T_$$.MIX may hold.
std::size_t max_mix_entries();

// A record for merging, its area index table taken whole at once, so that a
// run which cannot have it ends before any work.
MergeState start_merging();

// Gives back the area list, the package records and the index table once the
// assembly has read them.
void release_merge_lists(MergeState& state);

}  // namespace merge
