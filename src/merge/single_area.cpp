/*
 * Measures what one chosen area would add to the merged packet, and copies it there package by
 * package. Measuring and copying go through the same two walkers, first over the package's MIX
 * records and then over the FTI headers of each, so both see the same messages. A header is
 * pointed at the place its text will take before the text itself is copied. The MergeState carries
 * one MIX record across packages, into which the counts are summed, and that record is written
 * only at the end, together with the INF.
 */
#include "merge/single_area.h"

#include <algorithm>
#include <span>
#include <vector>

#include "merge/area_counts.h"
#include "merge/area_nodes.h"
#include "merge/out_buffer.h"
#include "merge/reader_index.h"
#include "records/fti_record.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/console.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/record_reader.h"
#include "run/shown_text.h"

namespace merge {

namespace {

// The package's side of a copy. Whether `xti` is open also serves as the switch for carrying
// reader records, so copy_area_record needs no flag of its own.
struct Sources {
    run::File fti;
    run::File dat;
    run::File xti;  // open only while reader records are carried
};

struct Outputs {
    OutBuffer fti;
    OutBuffer dat;
    OutBuffer xti;  // open only while reader records are carried
};

// Calls `each(record)` for every MIX record of the chosen area that brings
// messages, cut to those the package's FTI holds, and `empty(record)` for a
// record of the area without messages. A partial last record is ignored, as
// the appending of normal mode does.
template <typename Empty, typename Each>
void walk_chosen_records(const run::PacketFiles& files, std::uint16_t area,
                         std::uint64_t fti_length, Empty&& empty, Each&& each) {
    // Areas are matched by their exact number text and not by the 16-bit area key, under which
    // 65537 and 1 would be one area.
    const std::string chosen = records::area_number_text(records::area_number_of(area));
    const run::File mix = run::checked_open(files.mix, run::OpenMode::read_only);
    run::for_each_whole_record<records::k_mix_record_size>(
        mix, run::file_length(mix),
        [&](std::span<const std::uint8_t, records::k_mix_record_size> bytes) {
            records::MixRecord record = records::decode_mix(bytes);
            if (records::area_number_text(record.area_number) != chosen) return;
            if (record.message_count == 0) {
                empty(record);
                return;
            }
            // The record is a local copy that the clipping may change, so the counts summed and
            // the headers read later both come from the clipped record. Nothing is called for a
            // record that clipping rejects.
            if (clip_to_fti(record, fti_length)) each(record);
        });
}

// Calls `each(header, size)` for every header of the record that the FTI
// holds, whole (186 bytes) or, at the FTI's end, cut short (zeros behind).
template <typename Each>
void for_each_header(const records::MixRecord& record, const run::File& fti, Each&& each) {
    run::checked_seek(fti, record.header_offset, run::SeekOrigin::start);
    // One read takes all headers of the record. The count has 16 bits, so the buffer is at most
    // 65535 * 186 = 12,189,510 bytes.
    std::vector<std::uint8_t> headers =
        run::checked_alloc(record.message_count * records::k_fti_record_size);
    const std::size_t got = run::checked_read(fti, headers.data(), headers.size());
    for (std::size_t i = 0; i < record.message_count; ++i) {
        const std::size_t start = i * records::k_fti_record_size;
        // The read may give less than was asked for. With 400 bytes read for four headers, those
        // at 0 and 186 are whole, the one at 372 has 28 bytes, and the one at 558 ends the loop.
        if (start >= got) break;
        // Zeroed afresh for each header, so fields behind a cut read as 0. A header of 28 bytes
        // thus has text length 0 and brings no text.
        records::FtiRecord header{};
        const std::size_t size = std::min(got - start, records::k_fti_record_size);
        std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>(start), size, header.begin());
        each(i, header, size);
    }
}

// Copies the messages of one record of the chosen area, with their texts.
void copy_area_record(const records::MixRecord& record, const Sources& in, Outputs& out,
                      std::uint32_t& dat_length) {
    std::vector<std::uint8_t> marks;
    if (in.xti) {
        // A MIX record gives a place in the FTI only, so the place of its reader records is worked
        // out from that header offset.
        run::checked_seek(in.xti,
                          static_cast<long long>(records::xti_offset_of(record.header_offset)),
                          run::SeekOrigin::start);
        marks = run::checked_alloc(record.message_count * records::k_xti_record_size);
        run::checked_read(in.xti, marks.data(), marks.size());
    }
    // Counts the messages whose percentage and reader record are already out. The lambda goes on
    // from there up to and including `last`, so a message is never given twice, and it stops at
    // the record's count. Three messages print 0, 33 and 66.
    std::size_t shown = 0;
    auto show_progress_to = [&](std::size_t last) {
        for (; shown <= last && shown < record.message_count; ++shown) {
            run::print_percent(static_cast<unsigned>(shown * 100u / record.message_count));
            if (in.xti) {
                put_bytes(out.xti, std::span(marks).subspan(shown * records::k_xti_record_size,
                                                            records::k_xti_record_size));
            }
        }
    };
    for_each_header(record, in.fti,
                    [&](std::size_t i, records::FtiRecord& header, std::size_t size) {
                        show_progress_to(i);
                        // Both fields are taken before the offset is overwritten, because the old
                        // offset is still needed to find the text in the package's DAT.
                        const std::uint32_t text_offset = records::fti_text_offset(header);
                        const std::uint32_t text_length = records::fti_text_length(header);
                        // The new offset is the merged DAT's length before this text. Starting
                        // from 1000, texts of 200 and 50 bytes get offsets 1000 and 1200, and the
                        // length ends at 1250. The header must therefore be changed before the
                        // length is advanced, and texts must be appended in header order.
                        records::set_fti_text_offset(header, dat_length);
                        put_bytes(out.fti, std::span<const std::uint8_t>(header.data(), size));
                        dat_length += text_length;
                        copy_range(in.dat, text_offset, text_length, out.dat);
                    });
    // The first header the FTI lacks still has its progress figure and reader
    // record; the copy stops there.
    if (shown < record.message_count) show_progress_to(shown);
}

}  // namespace

// Writes nothing, so it can be asked before the copy. Texts count by the length their headers
// declare, the same figure by which the copy advances the DAT length. The sums have 64 bits
// because a single declared length can already be close to 4 GiB.
SingleAreaGrowth single_area_growth(const run::PacketFiles& files, std::uint16_t area) {
    const run::File fti = run::checked_open(files.fti, run::OpenMode::read_only);
    SingleAreaGrowth growth;
    walk_chosen_records(
        files, area, run::file_length(fti), [](const records::MixRecord&) {},
        [&](const records::MixRecord& record) {
            for_each_header(record, fti,
                            [&](std::size_t, const records::FtiRecord& header, std::size_t size) {
                                growth.header_bytes += size;
                                growth.text_bytes += records::fti_text_length(header);
                            });
        });
    return growth;
}

// `dat_length` must be the true length of the merged DAT on entry, since texts are appended to
// that file while their offsets are computed from this number. The caller passes the result in
// again for the next package.
std::uint32_t copy_single_area(const run::PacketFiles& files, std::uint16_t area, bool with_xti,
                               std::uint32_t dat_length, MergeState& state) {
    records::MixRecord& chosen_area = state.single_area_mix;
    // Set again for every package, while the counts are left alone so that they add up over the
    // run.
    chosen_area.area_number = records::area_number_of(area);

    Sources in;
    Outputs out;
    if (with_xti) {
        // Comes before the open below, which is read-only and needs the file to be there.
        ensure_package_xti(files, state.inf_header);
        in.xti = run::checked_open(files.xti, run::OpenMode::read_only);
        out.xti.file = run::checked_open(state.merged.xti, run::OpenMode::append_create);
    }
    in.fti = run::checked_open(files.fti, run::OpenMode::read_only);
    in.dat = run::checked_open(files.dat, run::OpenMode::read_only);
    out.dat.file = run::checked_open(state.merged.dat, run::OpenMode::append_create);
    out.fti.file = run::checked_open(state.merged.fti, run::OpenMode::append_create);

    walk_chosen_records(
        files, area, run::file_length(in.fti),
        // A record without messages still brings its personal count, summed as it stands.
        [&](const records::MixRecord& record) { add_area_counts(chosen_area, record); },
        [&](const records::MixRecord& record) {
            add_area_counts(chosen_area, record);
            copy_area_record(record, in, out, dat_length);
        });

    // The outputs are finished only after the last record is copied, and before the success
    // message. The XTI buffer has a file only in the `with_xti` case.
    finish_out(out.dat);
    finish_out(out.fti);
    if (with_xti) finish_out(out.xti);
    run::log_and_print("Files are Copied.\n");
    return dat_length;
}

// Needs the area list of this same package in the state. The first package that lists the area
// sets the tag to compare with, and the first different tag ends all further checks: of the tags
// NEWS, news, CHAT and TALK, only CHAT is reported.
void note_chosen_area_tag(const std::string& package, std::uint16_t area, MergeState& state) {
    if (state.chosen_tags_differ) return;
    const std::string chosen = records::area_number_text(records::area_number_of(area));
    const auto listed = std::find_if(
        state.package_areas.begin(), state.package_areas.end(),
        [&](const records::InfArea& record) { return area_text_of(record) == chosen; });
    // A package that does not list the area neither sets the tag nor counts as a difference.
    if (listed == state.package_areas.end()) return;
    const std::string tag = echo_tag_of(*listed);
    // The package path, not the tag, shows whether a first tag is held, so even an empty tag from
    // the first package is kept for comparison.
    if (state.chosen_tag_package.empty()) {
        state.chosen_tag_package = package;
        state.chosen_tag = tag;
        return;
    }
    if (run::equal_ignoring_case(tag, state.chosen_tag)) return;
    state.chosen_tags_differ = true;
    run::log_and_print(run::format("Area %s is %s in %s but %s in %s\n", chosen.c_str(),
                                   run::shown(state.chosen_tag).c_str(),
                                   run::shown(state.chosen_tag_package).c_str(),
                                   run::shown(tag).c_str(), run::shown(package).c_str()));
}

void finish_single_area(const MergeState& state) {
    OutBuffer inf{run::checked_open(state.merged.inf, run::OpenMode::create_truncate), {}};
    // Created in every case, so a run that found no messages leaves an empty MIX and drops
    // personal counts summed from records without messages.
    run::File mix = run::checked_open(state.merged.mix, run::OpenMode::create_truncate);
    put_bytes(inf, state.inf_header);
    for (const auto& [key, node] : state.area_list.nodes) put_bytes(inf, node.area);
    if (state.single_area_mix.message_count != 0) {
        const auto record = records::encode_mix(state.single_area_mix);
        run::checked_write(mix, record.data(), record.size());
    }
    finish_out(inf);
    run::checked_close(mix);
}

}  // namespace merge
