// The normal form of a message text for duplicate marking: what is left once
// the parts that differ between two copies of one message are taken away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "post/normalise_passes.h"

namespace post {

// Normalises a text of `length` bytes in place (a leading space, control lines
// at the head, the origin, tear and tagline lines and every byte up to 0x20 go)
// and gives the length of what is left, which then stands at the front of the
// buffer (the bytes behind it are left undefined); no byte behind the text is
// read or written.
std::size_t normal_form(std::uint8_t* buffer, std::size_t length);
// Normalises the text as normal_form does but writes the normal form to
// `form`, which has room for `length` bytes or is `text` itself; the text is
// only read, unless it is `form`.
std::size_t normal_form_into(const std::uint8_t* text, std::size_t length, std::uint8_t* form);
// The same with the passes of `level`, which the processor has.
std::size_t normal_form_into(const std::uint8_t* text, std::size_t length, std::uint8_t* form,
                             VectorLevel level);
// Normalises as normal_form does and gives the checksum of what is left.
std::uint32_t normalised_checksum(std::uint8_t* buffer, std::size_t length);

}  // namespace post
