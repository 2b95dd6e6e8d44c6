/*
 * Finds each text of an area in the merged DAT and makes its normal form on request, in one large
 * block while there is room and in small reused buffers after that. start_area comes first: it
 * builds the table that the other calls index and empties the block. normalise notes in that table
 * where a kept form lies, and form_of and prefetch go by the note or fall back on the raw text.
 */
#include "post/area_texts.h"

#include <algorithm>

#include "platform/memory.h"
#include "post/normalise_text.h"
#include "run/checked_alloc.h"

namespace post {

void RawBlock::reserve(std::size_t size) {
    if (size_ >= size) return;
    // The old block is freed before the new one is requested, so the two never take memory
    // together.
    bytes_.reset();
    size_ = 0;
    bytes_ = run::checked_alloc_unzeroed(size);
    size_ = size;
}

AreaTexts::AreaTexts(std::span<const std::uint8_t> dat, std::size_t kept_size)
    : dat_(dat),
      // The places of the kept forms are 32-bit numbers.
      kept_most_(std::min<std::size_t>(kept_size, Text::k_not_kept)) {}

void AreaTexts::start_area(std::span<const std::uint8_t> headers) {
    texts_.resize(headers.size() / records::k_fti_record_size);
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const records::FtiBytes header = records::fti_at(headers, i * records::k_fti_record_size);
        const std::uint32_t offset = records::fti_text_offset(header);
        const std::uint32_t length = records::fti_text_length(header);
        Text& text = texts_[i];
        text = Text{};
        if (length >= k_text_buffer_size) {
            // bytes() must not be called for such an entry, so callers ask normalised() before
            // normalise, form_of or prefetch.
            text.length = Text::k_too_long;
        } else if (offset < dat_.size()) {
            // A DAT that ends early gives a shorter text: only the bytes it holds count.
            text.offset = offset;
            // With a DAT of 1000 bytes, a text of 300 at offset 900 counts as 100.
            text.length =
                static_cast<std::uint32_t>(std::min<std::size_t>(length, dat_.size() - offset));
            wanted += text.length;
        }
    }
    wanted = std::min(wanted, kept_most_);
    // The block only grows and is reused from area to area.
    if (kept_.size() < wanted) {
        kept_.reserve(wanted);
        platform::advise_huge_pages(kept_.data(), wanted);
    }
    kept_used_ = 0;
}

void AreaTexts::read_ahead(const Text& text) {
    const std::size_t until =
        std::min(std::size_t{text.offset} + text.length + k_read_ahead, dat_.size());
    // A text out of the DAT's order starts the asking anew.
    if (asked_ < text.offset || asked_ >= until + 64) asked_ = text.offset;
    for (; asked_ < until; asked_ += 64) __builtin_prefetch(dat_.data() + asked_);
}

std::uint8_t* AreaTexts::scratch(std::vector<std::uint8_t>& buffer) {
    // Taken when first needed: most runs keep every form.
    if (buffer.empty()) buffer = run::checked_alloc(k_text_buffer_size);
    return buffer.data();
}

bool AreaTexts::normalised(std::uint32_t index) const {
    return texts_[index].length != Text::k_too_long;
}

std::span<const std::uint8_t> AreaTexts::bytes(const Text& text) const {
    return dat_.subspan(text.offset, text.length);
}

std::span<const std::uint8_t> AreaTexts::normalise(std::uint32_t index) {
    Text& text = texts_[index];
    const std::span<const std::uint8_t> from = bytes(text);
    read_ahead(text);
    // The form's length is known only once it is written, so the raw length stands in for it; this
    // relies on a form never being longer than its text.
    if (kept_.size() - kept_used_ >= from.size()) {
        std::uint8_t* form = kept_.data() + kept_used_;
        const std::size_t length = normal_form_into(from.data(), from.size(), form);
        text.form_offset = static_cast<std::uint32_t>(kept_used_);
        text.form_length = static_cast<std::uint32_t>(length);
        // Only the form's own length is used up: 1000 raw bytes that shrink to 900 leave the other
        // 100 for the next text.
        kept_used_ += length;
        return {form, length};
    }
    // The table entry stays k_not_kept, which makes form_of normalise this text again.
    std::uint8_t* own = scratch(own_[next_own_]);
    next_own_ = (next_own_ + 1) % 3;
    return {own, normal_form_into(from.data(), from.size(), own)};
}

std::span<const std::uint8_t> AreaTexts::form_of(std::uint32_t index) {
    const Text& text = texts_[index];
    if (text.form_length != Text::k_not_kept)
        return {kept_.data() + text.form_offset, text.form_length};
    const std::span<const std::uint8_t> from = bytes(text);
    // A buffer apart from own_, so that a form just returned by normalise survives to be compared
    // with this one.
    std::uint8_t* earlier = scratch(earlier_);
    return {earlier, normal_form_into(from.data(), from.size(), earlier)};
}

void AreaTexts::prefetch(std::uint32_t index) const {
    const Text& text = texts_[index];
    const std::span<const std::uint8_t> wanted =
        text.form_length != Text::k_not_kept
            ? std::span<const std::uint8_t>(kept_.data() + text.form_offset, text.form_length)
            : bytes(text);
    // The first lines; the processor's own prefetching follows on from there.
    for (std::size_t at = 0; at < std::min<std::size_t>(wanted.size(), 512); at += 64) {
        __builtin_prefetch(wanted.data() + at);
    }
}

}  // namespace post
