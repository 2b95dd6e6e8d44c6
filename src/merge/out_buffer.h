// Output gathered in memory and written in large pieces, and the byte copies
// that the merge steps make from a package's files into the merged ones.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "run/checked_io.h"

namespace merge {

// The bytes on disk are the same as writing record by record. A buffer is
// finished before it goes; only a run that is ending drops one unfinished,
// whose bytes go with the work directory.
struct OutBuffer {
    run::File file;
    std::vector<std::uint8_t> bytes;
    // Never writes and never throws; an unfinished buffer outside the end of a
    // run is a fault of the code, which debug builds catch.
    ~OutBuffer();
};
// Gathers bytes, writing them out once enough have come together.
void put_bytes(OutBuffer& out, std::span<const std::uint8_t> data);
// Writes what is gathered.
void flush_out(OutBuffer& out);
// Writes what is gathered and closes the file, checking that it all arrived.
void finish_out(OutBuffer& out);

// Puts `length` bytes of `source` from `offset` on into `out`; bytes past the
// source's end are never read and go out as zero bytes.
void copy_range(const run::File& source, std::uint64_t offset, std::uint64_t length,
                OutBuffer& out);

// Copies `length` bytes of `source` onto `destination` in 32768-byte chunks
// with a progress line before each; a chunk cut short by the end of the
// source is made up with zero bytes, so the destination grows by `length`.
void copy_chunks(const run::File& source, const run::File& destination, std::uint64_t length);

// Opens source and destination (appending), copies the source's whole units
// of `unit` bytes as copy_chunks does, and logs and prints `message`.
void copy_file_onto(const std::string& source, const std::string& destination, std::uint64_t unit,
                    const char* message);

}  // namespace merge
