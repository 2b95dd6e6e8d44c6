// THE BASELINE: duplicate marking and sorting as they landed in commit d228e26, before it
// was made fast, kept here unchanged so that the benchmarks time the old and
// the new code in one run on the same machine and check that both give the
// same bytes. Not used by MGX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "run/paths.h"

namespace baseline {

// The landed checksum: the byte-at-a-time table loop.
std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count);

// The landed normaliser: marker searches with std::search and a predicate,
// then the compaction and text_crc above.
std::uint32_t normalise_text(std::uint8_t* buffer, std::size_t length);

// The landed post::mark_duplicates: a seek and a read per text, and a seek,
// read, seek and write per duplicate mark, on the merged packet's files.
void mark_duplicates(const run::PacketFiles& merged);

// The landed date key and post::sort_by_date: the delimiter tokenizer with
// std::string_view::find, and a stable sort of indexes into a copy.
std::uint32_t date_key(std::span<const std::uint8_t> message_date);
void sort_by_date(const run::PacketFiles& merged, bool with_xti);

}  // namespace baseline
