#include "merge/area_list.h"

#include <algorithm>
#include <span>
#include <vector>

#include "merge/record_io.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace merge {

namespace {

// INF records are read this many at a time.
constexpr std::size_t k_inf_block_records = 1024;

std::span<const std::uint8_t> number_of(const InfArea& area) {
    return std::span<const std::uint8_t>(area.data(), k_area_number_size);
}

// Links a new node for `area`; the node's index is its place in creation order.
void insert_area(std::uint16_t key, const InfArea& area) {
    AreaList& list = run::g_run.area_list;
    AreaNode node;
    node.index = run::g_run.area_count;
    node.stamp = run::g_run.inf_stamp;
    node.area = area;
    list.nodes.emplace(key, node);
    list.by_text[area_number_text(number_of(area))] = key;
    ++run::g_run.area_count;
    if (run::g_run.area_count > run::k_max_areas) run::fatal_exit("Too Many Area to merge", 245);
}

void merge_area(const InfArea& area) {
    AreaList& list = run::g_run.area_list;
    const std::uint16_t key = area_key(number_of(area));
    const auto found = list.nodes.find(key);
    if (found == list.nodes.end()) {
        insert_area(key, area);
        return;
    }
    AreaNode& node = found->second;
    if (!stamp_earlier(node.stamp, run::g_run.inf_stamp)) return;
    // The newer description may spell the number differently (07 for 7); MIX
    // records are matched by the text the node holds now.
    const std::string old_text = area_number_text(number_of(node.area));
    const std::string new_text = area_number_text(number_of(area));
    if (old_text != new_text) {
        list.by_text.erase(old_text);
        list.by_text[new_text] = key;
    }
    node.area = area;
    node.stamp = run::g_run.inf_stamp;
}

}  // namespace

void merge_package_areas() {
    const int handle = run::checked_open(run::source_packet_file("INF"), run::OpenMode::read_only);
    const std::uint64_t total = run::file_length(handle);
    std::uint64_t remaining = total > k_inf_header_size ? total - k_inf_header_size : 0;

    platform::DosStamp stamp;
    if (platform::file_dos_stamp(handle, stamp)) run::g_run.inf_stamp = {stamp.time, stamp.date};

    InfHeader header = run::g_run.inf_header;
    const std::size_t got = run::checked_read(handle, header.data(), header.size());
    std::copy_n(header.begin(), got, run::g_run.inf_header.begin());

    std::vector<std::uint8_t> block = run::checked_alloc(k_inf_block_records * k_inf_area_size);
    ReadProgress progress{total};
    while (remaining != 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
        const std::size_t n = run::checked_read(handle, block.data(), want);
        if (n == 0) break;
        for (std::size_t at = 0; at < n; at += k_inf_area_size) {
            show_read_progress(progress, remaining - at);
            if (n - at < k_inf_area_size) break;
            InfArea area;
            std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), k_inf_area_size,
                        area.begin());
            merge_area(area);
        }
        remaining -= n;
    }
    run::close_file(handle);
    run::log_and_print(".Inf is Copied\n");
}

}  // namespace merge
