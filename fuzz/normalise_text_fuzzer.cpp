// The text normaliser of duplicate marking on any text, in a block of exactly
// the text's size, so that a read or write behind the text is caught.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "post/normalise_text.h"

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
    return 0;
}
