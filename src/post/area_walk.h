// The walk that marking and sorting share: the finished MIX, one area at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "records/mix_record.h"
#include "run/checked_io.h"

namespace post {

// Calls `handle_area` for each whole MIX record of the open file `mix`, with
// the MIX bytes not yet done (the current record included) and the file's
// length, for the progress line.
void walk_areas(const run::File& mix,
                const std::function<void(const records::MixRecord& area, std::uint64_t remaining,
                                         std::uint64_t total)>& handle_area);

}  // namespace post
