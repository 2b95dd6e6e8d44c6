// Duplicate marking in the finished merged packet.
#pragma once

#include "run/paths.h"

namespace post {

// Sets the duplicate mark in the reader record of every message of the
// merged packet whose normalised text repeats an earlier message of its area.
void mark_duplicates(const run::PacketFiles& merged);

}  // namespace post
