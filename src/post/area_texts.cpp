#include "post/area_texts.h"

#include <algorithm>

#include "platform/memory.h"
#include "post/normalise_text.h"
#include "run/checked_alloc.h"

namespace post {

TextPlace place_in(std::size_t dat_size, records::FtiBytes header) {
    const std::uint32_t offset = records::fti_text_offset(header);
    if (offset >= dat_size) return {};
    const std::uint64_t held =
        std::min<std::uint64_t>(records::fti_text_length(header), dat_size - offset);
    return {offset, static_cast<std::uint32_t>(held)};
}

void NormalForm::make(std::span<const std::uint8_t> text) {
    std::copy(text.begin(), text.end(), buffer.begin());
    length = normal_form(buffer.data(), text.size());
}

AreaTexts::AreaTexts(std::span<const std::uint8_t> dat, std::size_t kept_size)
    : forms{{run::checked_alloc(k_text_buffer_size), 0},
            {run::checked_alloc(k_text_buffer_size), 0}},
      dat_(dat),
      earlier_{run::checked_alloc(k_text_buffer_size), 0} {
    kept_.reserve(kept_size);
    // Fresh memory costs a fault per page when it is first written.
    platform::advise_huge_pages(kept_.data(), kept_size);
}

void AreaTexts::start_area(std::size_t count) {
    places_.assign(count, {});
    kept_.clear();
    kept_places_.assign(count, {});
}

void AreaTexts::place(std::uint32_t index, records::FtiBytes header) {
    places_[index] = place_in(dat_.size(), header);
}

std::span<const std::uint8_t> AreaTexts::bytes(std::uint32_t index) const {
    return dat_.subspan(places_[index].offset, places_[index].length);
}

void AreaTexts::keep(std::uint32_t index, const NormalForm& form) {
    // Never past the capacity, so the kept forms never move.
    if (kept_.capacity() - kept_.size() < form.length) return;
    kept_places_[index] = {static_cast<std::uint32_t>(kept_.size()),
                           static_cast<std::uint32_t>(form.length)};
    const std::span<const std::uint8_t> bytes = form.bytes();
    kept_.insert(kept_.end(), bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> AreaTexts::kept_form(KeptPlace place) const {
    return {kept_.data() + place.offset, place.length};
}

std::span<const std::uint8_t> AreaTexts::form_of(std::uint32_t index) {
    const KeptPlace place = kept_places_[index];
    if (place.length != KeptPlace::k_not_kept) return kept_form(place);
    earlier_.make(bytes(index));
    return earlier_.bytes();
}

void AreaTexts::prefetch(std::uint32_t index) const {
    const KeptPlace place = kept_places_[index];
    const std::span<const std::uint8_t> wanted =
        place.length != KeptPlace::k_not_kept ? kept_form(place) : bytes(index);
    // The first lines; the processor's own prefetching follows on from there.
    for (std::size_t at = 0; at < std::min<std::size_t>(wanted.size(), 512); at += 64) {
        __builtin_prefetch(wanted.data() + at);
    }
}

}  // namespace post
