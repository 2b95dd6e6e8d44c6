// An area's texts as duplicate marking sees them: their bytes in the mapped
// merged DAT, and the normal forms of those with no earlier copy, kept in
// memory while they fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/fti_record.h"

namespace post {

// Holds any text shorter than this; longer ones are not normalised at all.
constexpr std::size_t k_text_buffer_size = 0xC000;

// Where the bytes of a text lie that the DAT holds: all of them, or as many
// as it has when it ends early.
struct TextPlace {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
TextPlace place_in(std::size_t dat_size, records::FtiBytes header);

// A text normalised in a buffer of its own (k_text_buffer_size bytes), so
// that the mapping is only read.
struct NormalForm {
    std::vector<std::uint8_t> buffer;
    std::size_t length = 0;

    void make(std::span<const std::uint8_t> text);
    std::span<const std::uint8_t> bytes() const { return {buffer.data(), length}; }
};

class AreaTexts {
  public:
    // Reads the texts from `dat`; keeps at most `kept_size` bytes of normal forms.
    AreaTexts(std::span<const std::uint8_t> dat, std::size_t kept_size);

    // Starts an area of `count` texts, forgetting the forms kept of the last one.
    void start_area(std::size_t count);
    // Notes where the text of `index` lies, as its header says.
    void place(std::uint32_t index, records::FtiBytes header);
    // The bytes the DAT holds of the text of `index`, once placed.
    std::span<const std::uint8_t> bytes(std::uint32_t index) const;
    // Keeps the normal form of the text of `index` when it fits.
    void keep(std::uint32_t index, const NormalForm& form);
    // The normal form of an earlier text: the kept one, or the text normalised
    // again; valid until the next call.
    std::span<const std::uint8_t> form_of(std::uint32_t index);
    // Asks for what form_of(index) will read, ahead of its use.
    void prefetch(std::uint32_t index) const;

    NormalForm forms[2];  // the text in hand and one that waits

  private:
    // Where a normal form lies among the kept ones; `length` is k_not_kept
    // for one that did not fit.
    struct KeptPlace {
        static constexpr std::uint32_t k_not_kept = 0xFFFFFFFFu;
        std::uint32_t offset = 0;
        std::uint32_t length = k_not_kept;
    };
    std::span<const std::uint8_t> kept_form(KeptPlace place) const;

    std::span<const std::uint8_t> dat_;
    // By index, a compact list in which an earlier copy is found at less cost
    // than in the headers.
    std::vector<TextPlace> places_;
    std::vector<std::uint8_t> kept_;
    std::vector<KeptPlace> kept_places_;
    NormalForm earlier_;
};

}  // namespace post
