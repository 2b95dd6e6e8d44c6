#include "post/text_blocks.h"

#include <algorithm>

#include "records/fti_record.h"
#include "run/checked_alloc.h"

namespace post {

namespace {
// A read of up to a mebibyte takes in hundreds of texts of usual size ...
constexpr std::size_t k_block_size = 1u << 20;
// ... and passes over a gap between two of them (a long text that is not
// checksummed, or another area's texts) of up to this many bytes, which costs
// less to copy than another read.
constexpr std::uint64_t k_largest_gap = 1u << 13;

struct TextPlace {
    std::uint64_t offset;
    std::uint64_t length;
};

TextPlace place_of(std::span<const std::uint8_t> headers, std::size_t index) {
    const records::FtiBytes header = records::fti_at(headers, index * records::k_fti_record_size);
    return {records::fti_text_offset(header), records::fti_text_length(header)};
}
}  // namespace

TextBlocks::TextBlocks(const run::File& dat, std::size_t max_length)
    : dat_(dat),
      max_length_(max_length),
      block_(run::checked_alloc(std::max(k_block_size, max_length))) {}

std::span<const std::uint8_t> TextBlocks::text(std::span<const std::uint8_t> headers,
                                               std::size_t count, std::size_t index) {
    const TextPlace place = place_of(headers, index);
    if (asked_ == 0 || place.offset < start_ || place.offset + place.length > start_ + asked_) {
        read_block(headers, count, index);
    }
    const std::uint64_t from = place.offset - start_;
    const std::uint64_t held = from < got_ ? std::min(place.length, got_ - from) : 0;
    return {block_.data() + from, static_cast<std::size_t>(held)};
}

void TextBlocks::read_block(std::span<const std::uint8_t> headers, std::size_t count,
                            std::size_t index) {
    const TextPlace first = place_of(headers, index);
    start_ = first.offset;
    std::uint64_t end = first.offset + first.length;
    for (std::size_t next = index + 1; next < count; ++next) {
        const TextPlace place = place_of(headers, next);
        // A text that is not read does not end the block.
        if (place.length >= max_length_) continue;
        if (place.offset < start_ || place.offset > end + k_largest_gap ||
            place.offset + place.length > start_ + block_.size()) {
            break;
        }
        end = std::max(end, place.offset + place.length);
    }
    asked_ = end - start_;
    got_ = run::checked_read_at(dat_, block_.data(), static_cast<std::size_t>(asked_), start_);
}

}  // namespace post
