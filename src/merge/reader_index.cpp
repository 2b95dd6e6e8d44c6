#include "merge/reader_index.h"

#include <array>
#include <span>

#include "merge/out_buffer.h"
#include "platform/files.h"
#include "records/fti_record.h"
#include "records/inf_records.h"
#include "records/xti_record.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/record_reader.h"

namespace merge {

namespace {

// An INF name that is empty or only blanks over the width compared is no name
// (a user without an alias): it matches no to_name, an empty one neither.
bool names_nobody(std::span<const std::uint8_t> name) {
    for (std::size_t i = 0; i < records::k_fti_to_name_size && name[i] != 0; ++i) {
        if (name[i] != ' ') return false;
    }
    return true;
}

// Names compare over at most 36 characters (the width of to_name), letters
// without regard to case.
bool same_name(std::span<const std::uint8_t> to_name, std::span<const std::uint8_t> name) {
    if (names_nobody(name)) return false;
    auto upper = [](std::uint8_t c) {
        return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
    };
    for (std::size_t i = 0; i < records::k_fti_to_name_size; ++i) {
        if (upper(to_name[i]) != upper(name[i])) return false;
        if (to_name[i] == 0) return true;
    }
    return true;
}

}  // namespace

void ensure_package_xti(const run::PacketFiles& files, const records::InfHeader& header) {
    const run::File fti = run::checked_open(files.fti, run::OpenMode::read_only);
    const std::uint64_t fti_length = run::file_length(fti);

    const char* message = ".Xti is not Found, Creat New One...\n";
    if (!run::make_regular_file_writable(files.xti)) {
        // A link of that name is replaced, never followed.
        if (platform::entry_kind(files.xti)) platform::delete_file(files.xti);
    } else {
        std::uint64_t xti_length = 0;
        {
            const run::File old_xti = run::checked_open(files.xti, run::OpenMode::read_only);
            xti_length = run::file_length(old_xti);
        }
        if (records::xti_matches_fti(fti_length, xti_length)) return;
        message = ".Xti is Invalid, Creat New One...\n";
    }
    OutBuffer out{run::checked_open(files.xti, run::OpenMode::create_truncate), {}};
    run::log_and_print(message);

    run::for_each_whole_record<records::k_fti_record_size>(
        fti, fti_length, [&](std::span<const std::uint8_t, records::k_fti_record_size> bytes) {
            const auto to_name = records::fti_to_name(bytes);
            const bool personal = same_name(to_name, records::inf_login_name(header)) ||
                                  same_name(to_name, records::inf_alias_name(header));
            std::array<std::uint8_t, records::k_xti_record_size> record{};
            record[records::k_xti_flags_offset] =
                personal ? records::k_xti_personal_flag : std::uint8_t{0};
            put_bytes(out, record);
        });
    finish_out(out);
}

}  // namespace merge
