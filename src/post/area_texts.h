// An area's texts as duplicate marking sees them: their bytes in the mapped
// merged DAT, and the normal forms of those with no earlier copy, kept in
// memory while they fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "records/fti_record.h"

namespace post {

// Holds any text shorter than this; longer ones are not normalised at all.
constexpr std::size_t k_text_buffer_size = 0xC000;

// Bytes that are not zeroed, so that no page is taken before it is written.
class RawBlock {
  public:
    // Makes room for at least `size` bytes; what was there is lost when it grows.
    void reserve(std::size_t size);
    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

class AreaTexts {
  public:
    // Reads the texts from `dat`; keeps at most `kept_size` bytes of normal forms.
    AreaTexts(std::span<const std::uint8_t> dat, std::size_t kept_size);

    // Starts an area with the headers of its texts (whole records), forgetting
    // the forms kept of the last one.
    void start_area(std::span<const std::uint8_t> headers);
    // Whether the text of `index` is normalised at all: one too long never is.
    bool normalised(std::uint32_t index) const;
    // Normalises the text of `index` where its form is kept, or in a buffer of
    // its own when the room for kept forms is spent; valid while the area
    // lasts, or in the second case until the third call after this one.
    std::span<const std::uint8_t> normalise(std::uint32_t index);
    // The normal form of an earlier text: the kept one, or the text normalised
    // again; valid until the next call.
    std::span<const std::uint8_t> form_of(std::uint32_t index);
    // Asks for what form_of(index) will read, ahead of its use.
    void prefetch(std::uint32_t index) const;

  private:
    // Where a text lies in the DAT (as much of it as the DAT holds; `length`
    // is k_too_long for one never normalised), and where its normal form lies
    // among the kept ones (`form_length` is k_not_kept for one that is not).
    struct Text {
        static constexpr std::uint32_t k_too_long = 0xFFFFFFFFu;
        static constexpr std::uint32_t k_not_kept = 0xFFFFFFFFu;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t form_offset = 0;
        std::uint32_t form_length = k_not_kept;
    };
    std::span<const std::uint8_t> bytes(const Text& text) const;
    static constexpr std::size_t k_read_ahead = 2048;
    // Asks for the DAT's bytes up to k_read_ahead behind the text: the texts
    // mostly lie in order, and the processor's own prefetching stops at each page.
    void read_ahead(const Text& text);
    static std::uint8_t* scratch(std::vector<std::uint8_t>& buffer);

    std::span<const std::uint8_t> dat_;
    // By index, a compact list in which an earlier copy is found at less cost
    // than in the headers.
    std::vector<Text> texts_;
    std::size_t asked_ = 0;  // where read_ahead has asked up to
    // The normal forms, one behind the other, each written where it stays: a
    // form that turns out to repeat an earlier one leaves a gap. Room for all
    // of an area's texts, up to the most that may be kept; its pages are
    // taken only as forms are written.
    RawBlock kept_;
    std::size_t kept_used_ = 0;
    std::size_t kept_most_ = 0;
    std::vector<std::uint8_t> own_[3];  // in turn, for forms that are not kept
    int next_own_ = 0;
    std::vector<std::uint8_t> earlier_;
};

}  // namespace post
