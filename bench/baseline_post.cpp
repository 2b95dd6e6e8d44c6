// THE BASELINE: src/post/text_crc.cpp, normalise_text.cpp, dup_check.cpp,
// date_key.cpp and sort_by_date.cpp of commit d228e26, unchanged but for the
// namespace and the anonymous namespaces made distinct.
#include "baseline_post.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "post/area_walk.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/progress.h"

namespace baseline {

namespace crc {
// The reflected CRC-32 table of polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> k_crc_table = make_crc_table();
}  // namespace crc

std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count) {
    // The checksums are only compared with each other, so the usual final
    // inversion was never applied.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) c = (c >> 8) ^ crc::k_crc_table[(c ^ bytes[i]) & 0xFFu];
    return c;
}

namespace norm {
constexpr std::size_t k_none = static_cast<std::size_t>(-1);

constexpr std::string_view k_origin_marker = " * Origin: ";
constexpr std::size_t k_origin_window = 160;
constexpr std::string_view k_tear_marker = "---";
constexpr std::string_view k_alternate_tear_marker = "~~~";
constexpr std::size_t k_tear_window = 60;
constexpr std::string_view k_tagline_marker = "... ";
constexpr std::size_t k_tagline_window = 90;

// The searches stop at the first NUL of the text, as string searches do.
std::size_t search_limit(const std::uint8_t* buffer, std::size_t start, std::size_t end) {
    const void* nul = std::memchr(buffer + start, 0, end - start);
    return nul == nullptr
               ? end
               : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - buffer);
}

std::size_t find_marker(const std::uint8_t* buffer, std::size_t from, std::size_t limit,
                        std::string_view marker) {
    const std::uint8_t* found =
        std::search(buffer + from, buffer + limit, marker.begin(), marker.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return found == buffer + limit ? k_none : static_cast<std::size_t>(found - buffer);
}

// Spoils, left to right, every occurrence of the marker that begins `window`
// bytes or more before `end` by turning its first byte into LF, and gives the
// first occurrence inside the window, or k_none. Spoiling creates no earlier
// occurrence (no marker holds an LF), so each search goes on behind the last.
std::size_t accept_marker(std::uint8_t* buffer, std::size_t start, std::size_t end,
                          std::string_view marker, std::size_t window) {
    const std::size_t limit = search_limit(buffer, start, end);
    std::size_t position = find_marker(buffer, start, limit, marker);
    while (position != k_none && end - position >= window) {
        buffer[position] = 0x0A;
        position = find_marker(buffer, position + 1, limit, marker);
    }
    return position;
}
}  // namespace norm

std::uint32_t normalise_text(std::uint8_t* buffer, std::size_t length) {
    using namespace norm;
    // The first byte is never looked at; a text of length 0 leaves nothing.
    std::size_t start = std::min<std::size_t>(1, length);
    std::size_t end = length;

    // Control lines at the head. One that has no CR before the end of the text
    // takes the rest of it, so the start never passes the end.
    while (start < end && buffer[start] == 0x01) {
        const void* cr = std::memchr(buffer + start, 0x0D, end - start);
        start = cr == nullptr
                    ? end
                    : static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - buffer) + 1;
        if (start < end && buffer[start] == 0x0A) ++start;
    }

    // Each cut bounds the searches after it, so nothing at or behind the end
    // of the text is examined and no NUL needs to be stored there.
    std::size_t cut = accept_marker(buffer, start, end, k_origin_marker, k_origin_window);
    if (cut != k_none) end = cut;

    cut = accept_marker(buffer, start, end, k_tear_marker, k_tear_window);
    if (cut == k_none)
        cut = accept_marker(buffer, start, end, k_alternate_tear_marker, k_tear_window);
    if (cut != k_none) end = cut;

    cut = accept_marker(buffer, start, end, k_tagline_marker, k_tagline_window);
    if (cut != k_none) end = cut;

    std::size_t kept = 0;
    for (std::size_t i = start; i < end; ++i) {
        if (buffer[i] > 0x20) buffer[kept++] = buffer[i];
    }
    return text_crc(buffer, kept);
}

namespace dup {
// Holds any text shorter than this; longer ones are not checksummed at all.
constexpr std::size_t k_text_buffer_size = 0xC000;

// Reads the reader record again, ORs in the duplicate mark and writes it back,
// so every other bit stays. A record the file lacks counts as 0.
void set_duplicate_mark(const run::File& xti, std::uint64_t position) {
    std::array<std::uint8_t, records::k_xti_record_size> record{};
    run::checked_seek(xti, static_cast<long long>(position), run::SeekOrigin::start);
    run::checked_read(xti, record.data(), record.size());
    record[records::k_xti_marks_offset] = static_cast<std::uint8_t>(
        record[records::k_xti_marks_offset] | records::k_xti_duplicate_mark);
    run::checked_seek(xti, static_cast<long long>(position), run::SeekOrigin::start);
    run::checked_write(xti, record.data(), record.size());
}

struct Files {
    run::File fti;
    run::File dat;
    run::File xti;
};

// Checksums the area's texts in order and marks each one whose checksum an
// earlier text of the area already had.
void mark_area(const records::MixRecord& area, const Files& files, std::vector<std::uint8_t>& text,
               run::PairProgress& progress, std::uint64_t remaining, std::uint64_t total) {
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * records::k_fti_record_size);
    run::checked_seek(files.fti, area.header_offset, run::SeekOrigin::start);
    // Headers the file does not hold are not examined.
    const std::size_t held =
        run::checked_read(files.fti, headers.data(), headers.size()) / records::k_fti_record_size;
    const std::uint64_t first_reader = records::xti_offset_of(area.header_offset);

    std::unordered_set<std::uint32_t> seen;
    seen.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i >= held) continue;
        const records::FtiBytes header =
            records::fti_at(headers, std::size_t{i} * records::k_fti_record_size);
        const std::uint32_t length = records::fti_text_length(header);
        // A text too long to checksum has no checksum: it is never marked
        // and never the earlier copy of another text.
        if (length >= k_text_buffer_size) continue;
        run::checked_seek(files.dat, records::fti_text_offset(header), run::SeekOrigin::start);
        // A DAT that ends early gives a shorter text: only the bytes read count.
        const std::size_t got = run::checked_read(files.dat, text.data(), length);
        const std::uint32_t checksum = normalise_text(text.data(), got);
        if (!seen.insert(checksum).second) {
            set_duplicate_mark(files.xti,
                               first_reader + std::uint64_t{i} * records::k_xti_record_size);
        }
    }
}
}  // namespace dup

void mark_duplicates(const run::PacketFiles& merged) {
    using namespace dup;
    std::vector<std::uint8_t> text = run::checked_alloc(k_text_buffer_size);
    const run::File mix = run::checked_open(merged.mix, run::OpenMode::read_only);
    Files files;
    files.fti = run::checked_open(merged.fti, run::OpenMode::read_only);
    files.dat = run::checked_open(merged.dat, run::OpenMode::read_only);
    files.xti = run::checked_open(merged.xti, run::OpenMode::read_write);

    run::PairProgress progress;
    post::walk_areas(
        mix, [&](const records::MixRecord& area, std::uint64_t remaining, std::uint64_t total) {
            mark_area(area, files, text, progress, remaining, total);
        });
    run::log_and_print("DupChecked.\n");
}

namespace date {
constexpr std::array<std::string_view, 12> k_month_names = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool present = false;
};

// Splits like a delimiter-set tokenizer: skips delimiters, ends the token at
// the next delimiter and consumes it; at the end of the text there is no token.
Token next_token(std::span<const std::uint8_t> text, std::size_t& next,
                 std::string_view delimiters) {
    auto is_delimiter = [&](std::uint8_t c) {
        return delimiters.find(static_cast<char>(c)) != std::string_view::npos;
    };
    std::size_t begin = next;
    while (begin < text.size() && is_delimiter(text[begin])) ++begin;
    if (begin >= text.size()) {
        next = text.size();
        return Token{};
    }
    std::size_t end = begin;
    while (end < text.size() && !is_delimiter(text[end])) ++end;
    next = end < text.size() ? end + 1 : end;
    return Token{begin, end, true};
}

// Decimal after optional white space and sign, up to the first non-digit; no
// digits give 0. A missing token reads as an empty one. Overlong digit runs
// wrap modulo 2^32 rather than clamp.
std::uint32_t token_number(std::span<const std::uint8_t> text, const Token& token) {
    std::size_t p = token.begin;
    const std::size_t end = token.present ? token.end : token.begin;
    while (p < end && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::uint32_t value = 0;
    for (; p < end && text[p] >= '0' && text[p] <= '9'; ++p) value = value * 10u + (text[p] - '0');
    return negative ? 0u - value : value;
}

// The whole token must equal a name, letter case counting. A token that names
// no month, or a missing one, counts as January: the date is still ordered by
// its other fields, and the key stays inside the range of proper months.
std::uint32_t token_month(std::span<const std::uint8_t> text, const Token& token) {
    if (!token.present) return 0;
    const std::string_view word(reinterpret_cast<const char*>(text.data() + token.begin),
                                token.end - token.begin);
    for (std::uint32_t m = 0; m < k_month_names.size(); ++m) {
        if (word == k_month_names[m]) return m;
    }
    return 0;
}
}  // namespace date

std::uint32_t date_key(std::span<const std::uint8_t> message_date) {
    using namespace date;
    // The field need not hold a NUL: the text ends at its first NUL or after 20 bytes.
    std::span<const std::uint8_t> text =
        message_date.first(std::min(message_date.size(), records::k_fti_date_size));
    text =
        text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));

    std::size_t next = 0;
    const Token day_token = next_token(text, next, " ");
    const Token month_token = next_token(text, next, " ");
    const Token year_token = next_token(text, next, " ");
    // The hour token begins with the second blank behind the year, which the
    // number reading skips; so one blank or two give the same key.
    const Token hour_token = next_token(text, next, ":");
    const Token minute_token = next_token(text, next, ":");
    const Token second_token = next_token(text, next, "");

    // Day token 00 gives day -1, which wraps: the key then lies a day below
    // the month's first, or far above every proper date in January 1994.
    const std::uint32_t day = token_number(text, day_token) - 1u;
    const std::uint32_t month = token_month(text, month_token);
    std::uint32_t year = token_number(text, year_token);
    // Two-digit years from 1994 to 2002 count 0 to 8; everything else is 8.
    if (year < 80) year += 100;
    if (year > 93) year -= 94;
    if (year > 8) year = 8;
    const std::uint32_t hour = token_number(text, hour_token);
    const std::uint32_t minute = token_number(text, minute_token);
    const std::uint32_t second = token_number(text, second_token);

    return ((((year * 12u + month) * 31u + day) * 24u + hour) * 60u + minute) * 60u + second;
}

namespace sort {
// Sorts one area's headers (at most 65535, so they are held in memory) and
// writes them back over the slots they came from; the reader records follow.
void sort_area(const records::MixRecord& area, const run::File& fti, const run::File& xti,
               run::PairProgress& progress, std::uint64_t remaining, std::uint64_t total) {
    constexpr std::size_t header_size = records::k_fti_record_size;
    constexpr std::size_t reader_size = records::k_xti_record_size;
    const std::uint32_t count = area.message_count;
    std::vector<std::uint8_t> headers = run::checked_alloc(count * header_size);
    run::checked_seek(fti, area.header_offset, run::SeekOrigin::start);
    // Only whole headers the file holds are sorted; the rest of the slots stay as they are.
    const std::size_t held = run::checked_read(fti, headers.data(), headers.size()) / header_size;
    const auto first_reader = static_cast<long long>(records::xti_offset_of(area.header_offset));
    // A reader record the file lacks counts as 0 and is written with its header.
    std::vector<std::uint8_t> readers = run::checked_alloc(held * reader_size);
    if (xti) {
        run::checked_seek(xti, first_reader, run::SeekOrigin::start);
        run::checked_read(xti, readers.data(), readers.size());
    }

    std::vector<std::uint8_t> sorted_headers = run::checked_alloc(held * header_size);
    std::vector<std::uint8_t> sorted_readers = run::checked_alloc(held * reader_size);
    std::vector<std::uint32_t> keys(held);
    for (std::uint32_t i = 0; i < count; ++i) {
        run::show_pair_progress(progress, remaining, total, i, count);
        if (i < held) {
            keys[i] =
                date_key(records::fti_message_date(records::fti_at(headers, i * header_size)));
        }
    }
    // Equal dates keep the order the assembly wrote.
    std::vector<std::uint32_t> order(held);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    for (std::size_t slot = 0; slot < held; ++slot) {
        const std::size_t from = order[slot];
        std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(from * header_size), header_size,
                    sorted_headers.begin() + static_cast<std::ptrdiff_t>(slot * header_size));
        std::copy_n(readers.begin() + static_cast<std::ptrdiff_t>(from * reader_size), reader_size,
                    sorted_readers.begin() + static_cast<std::ptrdiff_t>(slot * reader_size));
    }

    if (held == 0) return;
    run::checked_seek(fti, area.header_offset, run::SeekOrigin::start);
    run::checked_write(fti, sorted_headers.data(), sorted_headers.size());
    if (xti) {
        run::checked_seek(xti, first_reader, run::SeekOrigin::start);
        run::checked_write(xti, sorted_readers.data(), sorted_readers.size());
    }
}
}  // namespace sort

void sort_by_date(const run::PacketFiles& merged, bool with_xti) {
    using namespace sort;
    const run::File mix = run::checked_open(merged.mix, run::OpenMode::read_only);
    const run::File fti = run::checked_open(merged.fti, run::OpenMode::read_write);
    // Without the reader index only the headers move.
    const run::File xti =
        with_xti ? run::checked_open(merged.xti, run::OpenMode::read_write) : run::File();

    run::PairProgress progress;
    post::walk_areas(
        mix, [&](const records::MixRecord& area, std::uint64_t remaining, std::uint64_t total) {
            sort_area(area, fti, xti, progress, remaining, total);
        });

    run::log_and_print("Message Sorted.\n");
}

}  // namespace baseline
