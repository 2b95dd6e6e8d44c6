// The checks that keep a MIX record inside its package's FTI and an area's
// counts inside the 16 bits a MIX record has for them.
#pragma once

#include <cstdint>

#include "records/mix_record.h"

namespace merge {

// Cuts a MIX record's messages down to those lying wholly inside the first
// `fti_length` bytes of its FTI; false when none is left.
bool clip_to_fti(records::MixRecord& record, std::uint64_t fti_length);

// Adds a record's counts to an area's merged counts; an area that would pass
// 65535 messages cannot be described by one record, so the run ends with 248.
void add_area_counts(records::MixRecord& area, const records::MixRecord& record);

}  // namespace merge
