// The one record that holds all state of a run. Every step reads and writes
// its fields directly; tests reset it with reset_run_state().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merge/area_list.h"
#include "merge/records.h"

namespace run {

constexpr const char* k_source_dir = "$$_S_$$.TMP";
constexpr const char* k_dest_dir = "$$_D_$$.TMP";
constexpr const char* k_intermediate_name = "$$_T_$$";
constexpr const char* k_packing_file = "$$_P_$$.TMP";
constexpr const char* k_log_file = "MGX.LOG";
constexpr const char* k_new_files_name = "NewFiles.BW";

// The most MIX records the merge can index (the 16-bit table of the format's
// era) and the most areas.
constexpr std::uint16_t k_max_mix_entries = 65516;
constexpr std::uint16_t k_max_areas = 65530;

// Packer kinds; the values are those the /P switch and the log lines use.
constexpr std::uint8_t k_kind_unknown = 0;
constexpr std::uint8_t k_kind_zip = 1;
constexpr std::uint8_t k_kind_arj = 2;
constexpr std::uint8_t k_kind_rar = 3;
constexpr std::uint8_t k_kind_lzh = 4;

struct Switches {
    std::uint16_t X = 1;
    std::uint16_t S = 0;
    std::uint16_t P = 0;
    std::uint16_t N = 0;
    std::uint16_t F = 0;
    std::uint16_t E = 0;
    std::uint16_t D = 0;
    std::uint16_t A = 0;
};

// One file specification of the command line.
struct FileSpec {
    std::string text;       // the argument unchanged
    std::string directory;  // its directory part ("" or ending in '/')
};

struct RunState {
    std::uint32_t fti_base = 0;
    std::uint32_t dat_base = 0;
    std::string log_line;  // LogLine: the last message placed
    std::string spec_directory;
    std::string packet_id;
    std::vector<FileSpec> file_specs;  // all name the same packet ID
    bool index_table_held = false;
    std::uint8_t package_type = 0;
    Switches switches;
    std::uint16_t area_count = 0;
    std::uint16_t mix_entry_count = 0;
    std::vector<std::uint16_t> area_index_table;
    merge::InfHeader inf_header{};
    merge::MixRecord single_area_mix;
    merge::AreaList area_list;
    merge::FileStamp inf_stamp;
    // Packages merged so far under /F, deleted once the merged package exists.
    std::vector<std::string> packages_to_remove;
    bool work_dirs_made = false;
};

extern RunState g_run;

void reset_run_state();

}  // namespace run
