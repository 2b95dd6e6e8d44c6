// The date key of a message header's 20-byte date field, whatever it holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "post/date_key.h"
#include "records/fti_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The field as a header holds it: the input cut or NUL-padded to 20 bytes,
    // in a block of exactly that size, so a read past it is caught.
    const auto field = std::make_unique<std::uint8_t[]>(records::k_fti_date_size);
    std::copy_n(data, std::min(size, records::k_fti_date_size), field.get());
    const std::uint32_t key =
        post::date_key(std::span<const std::uint8_t>(field.get(), records::k_fti_date_size));

    // The text ends at its first NUL or after 20 bytes, so the input as it
    // came, shorter or longer, has the same key.
    const auto exact = std::make_unique<std::uint8_t[]>(size);
    std::copy_n(data, size, exact.get());
    if (post::date_key(std::span<const std::uint8_t>(exact.get(), size)) != key) {
        std::fprintf(stderr, "date_key target: the key depends on bytes behind the field\n");
        std::abort();
    }
    return 0;
}
