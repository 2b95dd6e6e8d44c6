// Duplicate marking in the finished merged packet.
#pragma once

#include <cstddef>

#include "run/paths.h"

namespace post {

// The bytes of normal forms that marking keeps in memory at most.
constexpr std::size_t k_kept_forms_size = std::size_t{32} << 20;

// Sets the duplicate mark in the reader record of every message of the
// merged packet whose normalised text repeats an earlier message of its area.
// The normal forms of an area's different texts are kept while they fit in
// `kept_forms_size` bytes; an earlier text whose form did not fit is read and
// normalised again to be compared.
void mark_duplicates(const run::PacketFiles& merged,
                     std::size_t kept_forms_size = k_kept_forms_size);

}  // namespace post
