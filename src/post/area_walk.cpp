/*
 * Measures the MIX once, then decodes each whole record just before handing it to the callback, so
 * that every call gets the same total beside its own count of bytes remaining.
 */
#include "post/area_walk.h"

#include <span>

#include "run/record_reader.h"

namespace post {

void walk_areas(const run::File& mix,
                const std::function<void(const records::MixRecord& area, std::uint64_t remaining,
                                         std::uint64_t total)>& handle_area) {
    const std::uint64_t total = run::file_length(mix);
    run::for_each_whole_record<records::k_mix_record_size>(
        mix, total,
        [&](std::span<const std::uint8_t, records::k_mix_record_size> bytes,
            std::uint64_t remaining) {
            handle_area(records::decode_mix(bytes), remaining, total);
        });
}

}  // namespace post
