// Duplicate marking in the finished merged packet.
#pragma once

namespace post {

// Sets the duplicate mark in the reader record of every message whose
// normalised text repeats an earlier message of its area.
void mark_duplicates();

}  // namespace post
