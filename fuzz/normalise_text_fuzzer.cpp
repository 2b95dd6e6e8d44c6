// The text normaliser of duplicate marking on any text, in a block of exactly
// the text's size, so that a read or write behind the text is caught; every
// vector level the processor has, in place and into a block of its own, must
// give the form of the plain searches.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "post/normalise_text.h"

namespace {

// The form of `data` at `level`, in place or into another block; the text
// left as it was in the second case.
std::unique_ptr<std::uint8_t[]> form_at(const std::uint8_t* data, std::size_t size,
                                        post::VectorLevel level, bool in_place,
                                        std::size_t& length) {
    auto text = std::make_unique<std::uint8_t[]>(size);
    std::copy_n(data, size, text.get());
    if (in_place) {
        length = post::normal_form_into(text.get(), size, text.get(), level);
        return text;
    }
    auto form = std::make_unique<std::uint8_t[]>(size);
    length = post::normal_form_into(text.get(), size, form.get(), level);
    if (size != 0 && std::memcmp(text.get(), data, size) != 0) {
        std::fprintf(stderr, "normalise_text target: the text normalised into a form changed\n");
        std::abort();
    }
    return form;
}

void check_levels(const std::uint8_t* data, std::size_t size) {
    std::size_t plain_length = 0;
    const auto plain = form_at(data, size, post::VectorLevel::none, true, plain_length);
    const post::VectorLevel best = post::best_vector_level();
    for (const post::VectorLevel level :
         {post::VectorLevel::none, post::VectorLevel::avx2, post::VectorLevel::avx512}) {
        if (level > best) continue;
        for (const bool in_place : {true, false}) {
            std::size_t length = 0;
            const auto form = form_at(data, size, level, in_place, length);
            if (length != plain_length ||
                (length != 0 && std::memcmp(form.get(), plain.get(), length) != 0)) {
                std::fprintf(stderr, "normalise_text target: level %d gave another form\n",
                             static_cast<int>(level));
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = std::make_unique<std::uint8_t[]>(size);
    std::copy_n(data, size, text.get());
    const std::uint32_t checksum = post::normalised_checksum(text.get(), size);

    // Only a leading space is passed over: the same text with the space a Blue Wave
    // writer puts in front (where it has none of its own) has the same checksum.
    if (size == 0 || data[0] != ' ') {
        auto spaced = std::make_unique<std::uint8_t[]>(size + 1);
        spaced[0] = ' ';
        std::copy_n(data, size, spaced.get() + 1);
        if (post::normalised_checksum(spaced.get(), size + 1) != checksum) {
            std::fprintf(stderr, "normalise_text target: a leading space changed the checksum\n");
            std::abort();
        }
    }
    check_levels(data, size);
    return 0;
}
