/*
 * Reads each package's INF file in turn and folds its area records one by one into a single list
 * keyed by area number. The first record of a number takes the next free index; a later one
 * replaces it only if its file's stamp is newer. The index counter and the list run on through all
 * packages, so the order of the packages decides the places.
 */
#include "baseline_areas.h"

#include <algorithm>
#include <optional>
#include <span>

#include "platform/dos_stamp.h"
#include "records/inf_records.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/progress.h"
#include "run/record_reader.h"

namespace baseline {

namespace {

void merge_area(const records::InfArea& area, const records::FileStamp& stamp, std::uint16_t& count,
                merge::AreaList& list) {
    const std::uint16_t key = records::area_key(records::inf_area_number(area));
    const auto found = list.nodes.find(key);
    if (found == list.nodes.end()) {
        list.nodes.emplace(key, merge::AreaNode{count++, stamp, area});
        list.by_text[records::area_number_text(records::inf_area_number(area))] = key;
        return;
    }
    merge::AreaNode& node = found->second;
    if (!records::stamp_earlier(node.stamp, stamp)) return;
    // Both texts are taken before node.area is overwritten, because the old one is derived from
    // it. If they differ under one key, by_text drops the old text and leads from the new one to
    // the same node.
    const std::string old_text = records::area_number_text(records::inf_area_number(node.area));
    const std::string new_text = records::area_number_text(records::inf_area_number(area));
    if (old_text != new_text) {
        list.by_text.erase(old_text);
        list.by_text[new_text] = key;
    }
    // The index is left alone, so a replaced area keeps its place.
    node.area = area;
    node.stamp = stamp;
}

}  // namespace

merge::AreaList merge_by_number(const std::vector<run::PacketFiles>& packages) {
    merge::AreaList list;
    std::uint16_t count = 0;
    // Declared outside the loop: a file that yields no stamp is merged with that of the package
    // before it.
    records::FileStamp stamp;
    for (const run::PacketFiles& files : packages) {
        const run::File inf = run::checked_open(files.inf, run::OpenMode::read_only);
        const std::uint64_t total = run::file_length(inf);
        if (const std::optional<records::FileStamp> read = platform::file_dos_stamp(inf.fd.get())) {
            stamp = *read;
        }
        records::InfHeader header{};
        // The header's content is not used; reading it moves the file on to the first area record.
        run::checked_read(inf, header.data(), header.size());
        run::ReadProgress progress{total};
        run::for_each_whole_record<records::k_inf_area_size>(
            inf, total - records::k_inf_header_size,
            [&](std::span<const std::uint8_t, records::k_inf_area_size> record) {
                records::InfArea area;
                std::copy(record.begin(), record.end(), area.begin());
                merge_area(area, stamp, count, list);
            },
            &progress);
        run::log_and_print(".Inf is Copied\n");
    }
    return list;
}

}  // namespace baseline
