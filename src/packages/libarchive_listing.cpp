/*
 * Lists an archive's members by letting libarchive pull bytes from an already open file through
 * callbacks. A Source carries the state they share: each read, skip or seek moves its position,
 * and a read error is stored in it. list_with_libarchive builds the Source, opens a reader for one
 * format, walks the headers and frees the reader before it looks at the stored error. The Source
 * must therefore outlive the reader.
 */
#include "packages/libarchive_listing.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "run/interrupt.h"
#include "run/status.h"

namespace packages {

namespace {

// The archive as libarchive's callbacks read it. A failed read is kept here,
// not thrown through libarchive's C frames, and reported once it has returned.
struct Source {
    const run::File& file;
    std::uint64_t length = 0;
    std::uint64_t position = 0;
    // Lent to libarchive by read_block, which hands out a pointer and no copy; the next read
    // overwrites it.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(run::k_copy_buffer_size);
    int error = 0;
};

// Reads at source.position instead of a file cursor, so skips and seeks only have to change that
// number. A result of 0 tells libarchive that the file has ended.
la_ssize_t read_block(struct archive*, void* data, const void** block) {
    Source& source = *static_cast<Source*>(data);
    *block = source.buffer.data();
    const long long got = platform::read_file_at(source.file.fd.get(), source.buffer.data(),
                                                 source.buffer.size(), source.position);
    if (got < 0) {
        source.error = platform::last_error();
        return -1;
    }
    source.position += static_cast<std::uint64_t>(got);
    return static_cast<la_ssize_t>(got);
}

// May skip less than asked: with a length of 1000, a position of 900 and a request of 500 it skips
// 100. The inner min keeps the subtraction from wrapping when a seek has gone past the end.
la_int64_t skip_bytes(struct archive*, void* data, la_int64_t request) {
    Source& source = *static_cast<Source*>(data);
    const std::uint64_t left = source.length - std::min(source.position, source.length);
    const std::uint64_t skipped = std::min(static_cast<std::uint64_t>(request), left);
    source.position += skipped;
    return static_cast<la_int64_t>(skipped);
}

// Any whence other than SEEK_SET and SEEK_CUR counts from the end: with a length of 1000, an
// offset of -22 gives 978. A target before the start is refused, one past the end is accepted.
la_int64_t seek_to(struct archive*, void* data, la_int64_t offset, int whence) {
    Source& source = *static_cast<Source*>(data);
    const la_int64_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? static_cast<la_int64_t>(source.position)
                                                 : static_cast<la_int64_t>(source.length);
    if (base + offset < 0) return ARCHIVE_FATAL;
    source.position = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

struct ReaderDeleter {
    void operator()(struct archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<struct archive, ReaderDeleter>;

// Only the requested format is registered, so data of another format is not recognised. The
// callbacks and their data must be set before archive_read_open1, which may already read through
// them. An empty Reader means the open failed.
Reader open_reader(Source& source, LibarchiveFormat format) {
    Reader reader(archive_read_new());
    if (!reader) throw std::bad_alloc();
    switch (format) {
        case LibarchiveFormat::zip_seekable:
            archive_read_support_format_zip_seekable(reader.get());
            break;
        case LibarchiveFormat::lha:
            archive_read_support_format_lha(reader.get());
            break;
        case LibarchiveFormat::rar:
            archive_read_support_format_rar(reader.get());
            archive_read_support_format_rar5(reader.get());
            break;
    }
    archive_read_set_read_callback(reader.get(), read_block);
    archive_read_set_skip_callback(reader.get(), skip_bytes);
    archive_read_set_seek_callback(reader.get(), seek_to);
    archive_read_set_callback_data(reader.get(), &source);
    if (archive_read_open1(reader.get()) != ARCHIVE_OK) reader.reset();
    return reader;
}

MemberType type_of(struct archive_entry* entry) {
    // Tested before the file type, because a hard link's entry can also be marked as a regular
    // file.
    if (archive_entry_hardlink(entry) != nullptr) return MemberType::other;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
            return MemberType::regular;
        case AE_IFDIR:
            return MemberType::directory;
        default:
            return MemberType::other;
    }
}

// Every header to the end; false when one cannot be read or named.
bool read_members(struct archive* reader, ArchiveListing& listing) {
    struct archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) return true;
        // After a warning the entry is still usable; any other status ends the walk.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return false;
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr) return false;
        // A size that is unset, zero or negative is listed as 0.
        const std::uint64_t size =
            archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0
                ? static_cast<std::uint64_t>(archive_entry_size(entry))
                : 0;
        listing.members.push_back({name, size, type_of(entry)});
    }
}

}  // namespace

ArchiveListing list_with_libarchive(const run::File& archive, LibarchiveFormat format) {
    Source source{archive, run::file_length(archive)};
    ArchiveListing listing;
    {
        const Reader reader = open_reader(source, format);
        if (reader && read_members(reader.get(), listing)) listing.outcome = ListingOutcome::listed;
    }
    // Checked before the outcome, so that a failing disk is reported as a read error and not taken
    // for an archive that cannot be listed.
    if (source.error != 0) run::fail_on(archive.path, source.error, run::Status::read_failed);
    run::check_interrupt();
    // Drops the members gathered before a bad header, so a partial list never looks like a whole
    // one.
    if (listing.outcome != ListingOutcome::listed) listing.members.clear();
    return listing;
}

}  // namespace packages
