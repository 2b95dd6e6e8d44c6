#include "merge/area_list.h"

#include <algorithm>
#include <span>

#include "platform/dos_stamp.h"
#include "records/inf_records.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/progress.h"
#include "run/record_reader.h"
#include "run/run_state.h"

namespace merge {

using run::g_run;

namespace {

// The most areas one merged packet can hold: the old list's limit.
constexpr std::uint16_t k_max_areas = 65530;

// Links a new node for `area`; the node's index is its place in creation order.
void insert_area(std::uint16_t key, const records::InfArea& area) {
    run::AreaList& list = g_run.area_list;
    run::AreaNode node;
    node.index = g_run.area_count;
    node.stamp = g_run.inf_stamp;
    node.area = area;
    list.nodes.emplace(key, node);
    list.by_text[records::area_number_text(records::inf_area_number(area))] = key;
    ++g_run.area_count;
    if (g_run.area_count > k_max_areas) run::fatal_exit("Too Many Area to merge", 245);
}

void merge_area(const records::InfArea& area) {
    run::AreaList& list = g_run.area_list;
    const std::uint16_t key = records::area_key(records::inf_area_number(area));
    const auto found = list.nodes.find(key);
    if (found == list.nodes.end()) {
        insert_area(key, area);
        return;
    }
    run::AreaNode& node = found->second;
    if (!records::stamp_earlier(node.stamp, g_run.inf_stamp)) return;
    // The newer description may spell the number differently (07 for 7); MIX
    // records are matched by the text the node holds now.
    const std::string old_text = records::area_number_text(records::inf_area_number(node.area));
    const std::string new_text = records::area_number_text(records::inf_area_number(area));
    if (old_text != new_text) {
        list.by_text.erase(old_text);
        list.by_text[new_text] = key;
    }
    node.area = area;
    node.stamp = g_run.inf_stamp;
}

}  // namespace

void merge_package_areas(const run::PacketFiles& files) {
    const run::File inf = run::checked_open(files.inf, run::OpenMode::read_only);
    const std::uint64_t total = run::file_length(inf);

    // A stamp that cannot be read leaves the previous package's.
    if (const std::optional<records::FileStamp> stamp = platform::file_dos_stamp(inf.fd.get())) {
        g_run.inf_stamp = *stamp;
    }

    records::InfHeader header = g_run.inf_header;
    const std::size_t got = run::checked_read(inf, header.data(), header.size());
    std::copy_n(header.begin(), got, g_run.inf_header.begin());

    const std::uint64_t areas_length =
        total > records::k_inf_header_size ? total - records::k_inf_header_size : 0;
    run::ReadProgress progress{total};
    run::for_each_record(inf, areas_length, records::k_inf_area_size,
                         [&](std::span<const std::uint8_t> record, std::uint64_t remaining) {
                             run::show_read_progress(progress, remaining);
                             if (record.size() < records::k_inf_area_size) return;
                             records::InfArea area;
                             std::copy(record.begin(), record.end(), area.begin());
                             merge_area(area);
                         });
    run::log_and_print(".Inf is Copied\n");
}

void release_area_list() { g_run.area_list = run::AreaList{}; }

}  // namespace merge
