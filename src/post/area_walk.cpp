#include "post/area_walk.h"

#include <span>

#include "run/record_reader.h"

namespace post {

void walk_areas(const run::File& mix,
                const std::function<void(const records::MixRecord& area, std::uint64_t remaining,
                                         std::uint64_t total)>& handle_area) {
    const std::uint64_t total = run::file_length(mix);
    // The assembly writes whole records; a partial one at the end is passed by.
    run::for_each_record(mix, total, records::k_mix_record_size,
                         [&](std::span<const std::uint8_t> bytes, std::uint64_t remaining) {
                             if (bytes.size() < records::k_mix_record_size) return;
                             handle_area(
                                 records::decode_mix(bytes.first<records::k_mix_record_size>()),
                                 remaining, total);
                         });
}

}  // namespace post
