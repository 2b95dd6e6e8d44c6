/*
 * Guards the message counts of MIX records: one function trims a record to the headers that exist,
 * the other sums records into an area's total.
 */
#include "merge/area_counts.h"

#include <algorithm>

#include "records/fti_record.h"
#include "run/status.h"

namespace merge {

// With 10 whole headers, a record starting at the ninth with 5 messages, 3 personal, is cut to 2
// and 2.
bool clip_to_fti(records::MixRecord& record, std::uint64_t fti_length) {
    const std::uint64_t start = record.header_offset;
    const std::uint64_t room =
        start >= fti_length ? 0 : (fti_length - start) / records::k_fti_record_size;
    if (room < record.message_count) {
        const auto kept = static_cast<std::uint16_t>(room);
        record.message_count = kept;
        record.personal_count = std::min(record.personal_count, kept);
    }
    return record.message_count != 0;
}

void add_area_counts(records::MixRecord& area, const records::MixRecord& record) {
    // Summed in unsigned, since 16 bits would wrap before the check; exactly 65535 still passes.
    const unsigned messages = unsigned{area.message_count} + record.message_count;
    const unsigned personal = unsigned{area.personal_count} + record.personal_count;
    if (messages > 0xFFFFu || personal > 0xFFFFu) run::end_run(run::Status::too_many_messages);
    area.message_count = static_cast<std::uint16_t>(messages);
    area.personal_count = static_cast<std::uint16_t>(personal);
}

}  // namespace merge
