#include "merge/area_list.h"

#include <algorithm>
#include <span>

#include "platform/dos_stamp.h"
#include "records/inf_records.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/progress.h"
#include "run/record_reader.h"
#include "run/status.h"

namespace merge {

namespace {

// The most areas one merged packet can hold: the old list's limit.
constexpr std::uint16_t k_max_areas = 65530;

// Links a new node for `area`; the node's index is its place in creation order.
void insert_area(std::uint16_t key, const records::InfArea& area, MergeState& state) {
    AreaList& list = state.area_list;
    AreaNode node;
    node.index = state.area_count;
    node.stamp = state.inf_stamp;
    node.area = area;
    list.nodes.emplace(key, node);
    list.by_text[records::area_number_text(records::inf_area_number(area))] = key;
    ++state.area_count;
    if (state.area_count > k_max_areas) run::end_run(run::Status::too_many_areas);
}

void merge_area(const records::InfArea& area, MergeState& state) {
    AreaList& list = state.area_list;
    const std::uint16_t key = records::area_key(records::inf_area_number(area));
    const auto found = list.nodes.find(key);
    if (found == list.nodes.end()) {
        insert_area(key, area, state);
        return;
    }
    AreaNode& node = found->second;
    if (!records::stamp_earlier(node.stamp, state.inf_stamp)) return;
    // The newer description may spell the number differently (07 for 7); MIX
    // records are matched by the text the node holds now.
    const std::string old_text = records::area_number_text(records::inf_area_number(node.area));
    const std::string new_text = records::area_number_text(records::inf_area_number(area));
    if (old_text != new_text) {
        list.by_text.erase(old_text);
        list.by_text[new_text] = key;
    }
    node.area = area;
    node.stamp = state.inf_stamp;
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
    run::for_each_whole_record<records::k_inf_area_size>(
        inf, areas_length,
        [&](std::span<const std::uint8_t, records::k_inf_area_size> record) {
            records::InfArea area;
            std::copy(record.begin(), record.end(), area.begin());
            merge_area(area, state);
        },
        &progress);
    run::log_and_print(".Inf is Copied\n");
}

}  // namespace merge
