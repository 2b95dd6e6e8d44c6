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
    const std::uint32_t checksum = post::normalise_text(text.get(), size);

    // The first byte of a text is never looked at: a copy that differs only
    // there is the same text.
    if (size != 0) {
        std::copy_n(data, size, text.get());
        text[0] = static_cast<std::uint8_t>(~data[0]);
        if (post::normalise_text(text.get(), size) != checksum) {
            std::fprintf(stderr, "normalise_text target: the first byte changed the checksum\n");
            std::abort();
        }
    }
    return 0;
}
