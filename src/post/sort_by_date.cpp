#include "post/sort_by_date.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <utility>
#include <vector>

#include "post/area_walk.h"
#include "post/date_key.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/progress.h"

namespace post {

namespace {
constexpr std::size_t k_header_size = records::k_fti_record_size;
constexpr std::size_t k_reader_size = records::k_xti_record_size;

// A header's date key and the slot it came from.
struct SortEntry {
    std::uint64_t key = 0;
    std::size_t slot = 0;
};

// Replaces each key by its distance from the smallest valid key, an invalid date's by the
// distance just behind the largest, so that invalid dates sort behind every valid one; gives
// the largest distance.
std::uint64_t keys_as_distances(std::vector<SortEntry>& entries) {
    std::uint64_t low = k_invalid_date_key;
    std::uint64_t high = 0;
    for (const SortEntry& entry : entries) {
        if (entry.key == k_invalid_date_key) continue;
        low = std::min(low, entry.key);
        high = std::max(high, entry.key);
    }
    const std::uint64_t behind = low > high ? 0 : high - low + 1;
    for (SortEntry& entry : entries) {
        entry.key = entry.key == k_invalid_date_key ? behind : entry.key - low;
    }
    return behind;
}

// Orders the entries by key, equal keys in the order they came: a radix sort of the
// distances, least significant digit first, in as many digits of 11 bits as the largest
// needs; a pass whose digit is the same in every entry is left out.
void sort_by_key(std::vector<SortEntry>& entries) {
    constexpr unsigned k_digit_bits = 11;
    constexpr std::size_t k_buckets = std::size_t{1} << k_digit_bits;
    auto digit = [](const SortEntry& entry, unsigned d) {
        return static_cast<std::size_t>(entry.key >> (k_digit_bits * d)) & (k_buckets - 1);
    };
    if (entries.size() < 2) return;
    const auto bits = static_cast<unsigned>(std::bit_width(keys_as_distances(entries)));
    const unsigned digits = (bits + k_digit_bits - 1) / k_digit_bits;
    std::vector<std::array<std::size_t, k_buckets>> counts(digits);
    for (const SortEntry& entry : entries) {
        for (unsigned d = 0; d < digits; ++d) ++counts[d][digit(entry, d)];
    }
    std::vector<SortEntry> sorted(entries.size());
    for (unsigned d = 0; d < digits; ++d) {
        if (counts[d][digit(entries.front(), d)] == entries.size()) continue;
        std::size_t next = 0;
        for (std::size_t& count : counts[d]) next += std::exchange(count, next);
        for (const SortEntry& entry : entries) sorted[counts[d][digit(entry, d)]++] = entry;
        entries.swap(sorted);
    }
}

// Moves the headers and reader records so that slot s holds what slot
// order[s].slot held, each record once, along the permutation's cycles;
// `order` is spent on the way (each slot done is set to itself).
void permute(std::vector<SortEntry>& order, std::span<std::uint8_t> headers,
             std::span<std::uint8_t> readers) {
    std::array<std::uint8_t, k_header_size> header{};
    std::array<std::uint8_t, k_reader_size> reader{};
    auto header_at = [&](std::size_t slot) {
        return headers.subspan(slot * k_header_size, k_header_size);
    };
    auto reader_at = [&](std::size_t slot) {
        return readers.subspan(slot * k_reader_size, k_reader_size);
    };
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start].slot == start) continue;
        std::copy_n(header_at(start).begin(), k_header_size, header.begin());
        std::copy_n(reader_at(start).begin(), k_reader_size, reader.begin());
        std::size_t slot = start;
        while (true) {
            const std::size_t from = order[slot].slot;
            order[slot].slot = slot;
            if (from == start) break;
            std::copy_n(header_at(from).begin(), k_header_size, header_at(slot).begin());
            std::copy_n(reader_at(from).begin(), k_reader_size, reader_at(slot).begin());
            slot = from;
        }
        std::copy_n(header.begin(), k_header_size, header_at(slot).begin());
        std::copy_n(reader.begin(), k_reader_size, reader_at(slot).begin());
    }
}

// Sorts one area's headers (at most 65535, so they are held in memory) and
// writes them back over the slots they came from; the reader records follow.
void sort_area(const records::MixRecord& area, const run::File& fti, const run::File& xti,
               run::PairProgress& progress, std::uint64_t remaining, std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * k_header_size);
    // Only whole headers the file holds are sorted; the rest of the slots stay as they are.
    const std::size_t held =
        run::checked_read_at(fti, headers.data(), headers.size(), area.header_offset) /
        k_header_size;
    const std::uint64_t first_reader = records::xti_offset_of(area.header_offset);
    // A reader record the file lacks counts as 0 and is written with its header.
    std::vector<std::uint8_t> readers = run::checked_alloc(held * k_reader_size);
    if (xti) run::checked_read_at(xti, readers.data(), readers.size(), first_reader);

    std::vector<SortEntry> order(held);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i < held) {
            order[i] = {
                date_key(records::fti_message_date(records::fti_at(headers, i * k_header_size))),
                i};
        }
    }
    sort_by_key(order);
    permute(order, std::span(headers).first(held * k_header_size), readers);

    if (held == 0) return;
    run::checked_write_at(fti, headers.data(), held * k_header_size, area.header_offset);
    if (xti) run::checked_write_at(xti, readers.data(), readers.size(), first_reader);
}
}  // namespace

void sort_by_date(const run::PacketFiles& merged, bool with_xti) {
    const run::File mix = run::checked_open(merged.mix, run::OpenMode::read_only);
    run::File fti = run::checked_open(merged.fti, run::OpenMode::read_write);
    // Without the reader index only the headers move.
    run::File xti =
        with_xti ? run::checked_open(merged.xti, run::OpenMode::read_write) : run::File();

    run::PairProgress progress;
    walk_areas(mix,
               [&](const records::MixRecord& area, std::uint64_t remaining, std::uint64_t total) {
                   sort_area(area, fti, xti, progress, remaining, total);
               });
    // Both were rewritten in place: a close that fails may have lost the new order.
    run::checked_close(fti);
    run::checked_close(xti);

    run::log_and_print("Message Sorted.\n");
}

}  // namespace post
