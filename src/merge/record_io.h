// Helpers shared by the merge steps: progress through a source file, buffered
// output, the chunked byte copy, and the checks that keep a MIX record inside
// its FTI and an area's counts inside 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "merge/records.h"

namespace merge {

// Progress through one source file; a figure is shown only when it differs
// from the one before, which is all the console would show anyway.
struct ReadProgress {
    std::uint64_t total = 0;
    int last_figure = -1;
};
// Shows "%d%%\r" for the bytes not yet read, before the next record or chunk.
void show_read_progress(ReadProgress& progress, std::uint64_t remaining);

// Output gathered in memory and written in large pieces; the bytes on disk are
// the same as writing record by record.
struct OutBuffer {
    int handle = -1;
    std::vector<std::uint8_t> bytes;
};
// Gathers bytes, writing them out once enough have come together.
void put_bytes(OutBuffer& out, std::span<const std::uint8_t> data);
// Writes what is gathered (also called once at the end).
void flush_out(OutBuffer& out);

// Puts `length` bytes of `source` from `offset` on into `out`; bytes past the
// source's end are never read and go out as zero bytes.
void copy_range(int source, std::uint64_t offset, std::uint64_t length, OutBuffer& out);

// Copies `length` bytes of `source` onto `destination` in 32768-byte chunks
// with a progress line before each; a chunk cut short by the end of the
// source is made up with zero bytes, so the destination grows by `length`.
void copy_chunks(int source, int destination, std::uint64_t length);

// Opens source and destination (appending), copies the source's whole units
// of `unit` bytes as copy_chunks does, closes both and logs and prints `message`.
void copy_file_onto(const std::string& source, const std::string& destination, std::uint64_t unit,
                    const char* message);

// Cuts a MIX record's messages down to those lying wholly inside the first
// `fti_length` bytes of its FTI; false when none is left.
bool clip_to_fti(MixRecord& record, std::uint64_t fti_length);

// Adds a record's counts to an area's merged counts; an area that would pass
// 65535 messages cannot be described by one 16-bit record, so the run ends.
void add_area_counts(MixRecord& area, const MixRecord& record);

// Whether a regular file (not a link) stands at `path`; makes it writable so
// that it can be rebuilt.
bool regular_file_exists(const std::string& path);

}  // namespace merge
