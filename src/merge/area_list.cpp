#include "merge/area_list.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "merge/area_nodes.h"
#include "platform/dos_stamp.h"
#include "records/inf_records.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/progress.h"
#include "run/record_reader.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace merge {

namespace {

// The most areas one merged packet can hold: the old list's limit. It leaves
// numbers from 1 free for every area that has to give its number up.
constexpr std::uint16_t k_max_areas = 65530;
static_assert(k_max_areas < 65535);

// A record of the package in hand and the node it joins.
struct Placed {
    records::InfArea area{};
    std::uint16_t key = 0;
    // Folded; empty when it cannot name an area: empty, or twice in this INF.
    std::string tag;
    // The key of the node it joins, as the list stood before the package;
    // none for a new area.
    std::optional<std::uint16_t> joins;
};

// An area that leaves its number, for the line that tells so.
struct Move {
    std::string old_text;
    std::uint16_t new_key = 0;
};

std::vector<Placed> placed_records(const std::vector<records::InfArea>& areas) {
    std::vector<Placed> placed;
    placed.reserve(areas.size());
    std::unordered_map<std::string, unsigned> uses;
    uses.reserve(areas.size());
    for (const records::InfArea& area : areas) {
        placed.push_back({area, area_key_of(area), folded_tag(area), std::nullopt});
        if (!placed.back().tag.empty()) ++uses[placed.back().tag];
    }
    for (Placed& record : placed) {
        if (!record.tag.empty() && uses[record.tag] > 1) record.tag.clear();
    }
    return placed;
}

// A tag that names one node joins it, a tag that names none makes a new area;
// every other record joins the node of its number unless a tag took that node.
void find_joins(std::vector<Placed>& placed, const AreaList& list) {
    std::vector<bool> by_number(placed.size(), true);
    std::vector<bool> taken(65536, false);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].tag.empty()) continue;
        const auto found = list.by_tag.find(placed[i].tag);
        if (found != list.by_tag.end() && found->second.size() > 1) continue;
        by_number[i] = false;
        if (found == list.by_tag.end()) continue;
        placed[i].joins = found->second.front();
        taken[found->second.front()] = true;
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (by_number[i] && list.nodes.contains(placed[i].key) && !taken[placed[i].key]) {
            placed[i].joins = placed[i].key;
        }
    }
}

// The newer INF describes a node; an older one only gives a moved node its number.
void describe(AreaNode& node, const Placed& record, bool moved,
              const records::FileStamp& inf_stamp) {
    if (records::stamp_earlier(node.stamp, inf_stamp)) {
        node.area = record.area;
        node.stamp = inf_stamp;
    } else if (moved) {
        records::set_inf_area_number(node.area, records::inf_area_number(record.area));
    }
}

// A node that keeps its number takes the newer description in place.
void describe_in_place(AreaList& list, const Placed& record, const records::FileStamp& inf_stamp) {
    AreaNode& in_place = list.nodes.at(record.key);
    if (!records::stamp_earlier(in_place.stamp, inf_stamp)) return;
    if (same_lookups(in_place.area, record.area)) {
        describe(in_place, record, false, inf_stamp);
        return;
    }
    AreaNode node = unlink_node(list, record.key);
    describe(node, record, false, inf_stamp);
    link_node(list, record.key, node);
}

void insert_area(std::uint16_t key, const records::InfArea& area, MergeState& state) {
    AreaNode node;
    node.index = state.area_count;
    node.stamp = state.inf_stamp;
    node.area = area;
    link_node(state.area_list, key, node);
    ++state.area_count;
    if (state.area_count > k_max_areas) run::end_run(run::Status::too_many_areas);
}

// Takes out every node that leaves its number: one a record of another number
// joins, and one that stands on a number the package gives to another area.
std::map<std::uint16_t, AreaNode> lift_leaving_nodes(const std::vector<Placed>& placed,
                                                     AreaList& list) {
    std::map<std::uint16_t, AreaNode> lifted;
    for (const Placed& record : placed) {
        if (record.joins && *record.joins != record.key) {
            lifted.emplace(*record.joins, unlink_node(list, *record.joins));
        }
    }
    for (const Placed& record : placed) {
        if (record.joins != record.key && list.nodes.contains(record.key)) {
            lifted.emplace(record.key, unlink_node(list, record.key));
        }
    }
    return lifted;
}

// Areas that lost their number to another take the lowest numbers from 1 that
// no area uses, in the order of their old numbers.
void renumber_displaced(std::map<std::uint16_t, AreaNode>& displaced, AreaList& list,
                        std::map<std::uint16_t, Move>& moves) {
    std::uint32_t free_key = 1;
    for (auto& [old_key, node] : displaced) {
        while (list.nodes.contains(static_cast<std::uint16_t>(free_key))) ++free_key;
        const auto key = static_cast<std::uint16_t>(free_key);
        moves[old_key] = {area_text_of(node.area), key};
        records::set_inf_area_number(node.area, records::area_number_of(key));
        link_node(list, key, node);
    }
}

// Places the package's records: each joins its node or makes a new one at
// the record's number; gives the areas that left their number.
std::map<std::uint16_t, Move> place_records(const std::vector<Placed>& placed, MergeState& state) {
    AreaList& list = state.area_list;
    std::map<std::uint16_t, AreaNode> lifted = lift_leaving_nodes(placed, list);
    std::map<std::uint16_t, Move> moves;
    for (const Placed& record : placed) {
        if (!record.joins) {
            insert_area(record.key, record.area, state);
            continue;
        }
        if (*record.joins == record.key) {
            describe_in_place(list, record, state.inf_stamp);
            continue;
        }
        AreaNode node = std::move(lifted.extract(*record.joins).mapped());
        moves[*record.joins] = {area_text_of(node.area), record.key};
        describe(node, record, true, state.inf_stamp);
        link_node(list, record.key, node);
    }
    renumber_displaced(lifted, list, moves);
    return moves;
}

void merge_records(MergeState& state) {
    std::vector<Placed> placed = placed_records(state.package_areas);
    find_joins(placed, state.area_list);
    for (const auto& [old_key, move] : place_records(placed, state)) {
        const AreaNode& node = state.area_list.nodes.at(move.new_key);
        run::log_and_print(run::format("Area %s (%s) is now area %s\n",
                                       run::shown(move.old_text).c_str(),
                                       run::shown(echo_tag_of(node.area)).c_str(),
                                       run::shown(area_text_of(node.area)).c_str()));
    }
}

}  // namespace

void merge_package_areas(const run::PacketFiles& files, MergeState& state) {
    const run::File inf = run::checked_open(files.inf, run::OpenMode::read_only);
    const std::uint64_t total = run::file_length(inf);

    // A stamp that cannot be read leaves the previous package's.
    if (const std::optional<records::FileStamp> stamp = platform::file_dos_stamp(inf.fd.get())) {
        state.inf_stamp = *stamp;
    }

    records::InfHeader header = state.inf_header;
    const std::size_t got = run::checked_read(inf, header.data(), header.size());
    std::copy_n(header.begin(), got, state.inf_header.begin());

    const std::uint64_t areas_length =
        total > records::k_inf_header_size ? total - records::k_inf_header_size : 0;
    run::ReadProgress progress{total};
    // A record that repeats a number this INF has listed changes nothing.
    std::vector<bool> listed(65536, false);
    state.package_areas.clear();
    run::for_each_whole_record<records::k_inf_area_size>(
        inf, areas_length,
        [&](std::span<const std::uint8_t, records::k_inf_area_size> record) {
            records::InfArea area;
            std::copy(record.begin(), record.end(), area.begin());
            if (listed[area_key_of(area)]) return;
            listed[area_key_of(area)] = true;
            state.package_areas.push_back(area);
        },
        &progress);
    merge_records(state);
    run::log_and_print(".Inf is Copied\n");
}

}  // namespace merge
