// Times duplicate marking and sorting by date (/D /S) alone, in process, on
// the finished packet of one area of N messages, at two sizes ten times
// apart, once with texts of realistic size and once with short ones: the
// landed code of d228e26 (bench/baseline_post.cpp) against MGX's, in the same
// run, each on the same files, and checks that both leave the same bytes.
// Work that grows linearly shows the same time per message at both sizes;
// comparing every message with all earlier ones would make the larger figure
// about ten times the smaller. Then the normaliser and the checksum alone, in
// memory, over the texts of the larger area.
//
//   post_bench [runs]        (default 5 runs per size; the median is shown)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "baseline_post.h"
#include "bench_run.h"
#include "corpus.h"
#include "crc_variants.h"
#include "post/dup_check.h"
#include "post/normalise_text.h"
#include "post/sort_by_date.h"
#include "post/text_crc.h"
#include "records/fti_record.h"
#include "run/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr double k_mb = 1e6;

struct Figures {
    double mark = 0;  // seconds, median
    double sort = 0;
    double both = 0;
};

// One area's finished packet in $$_D_$$.TMP of the current directory.
struct AreaPacket {
    testsupport::FileSet files;
    int messages = 0;
    std::uint64_t text_bytes = 0;
};

AreaPacket make_area_packet(int messages, bench::TextKind kind) {
    const std::vector<testsupport::Packet> packets =
        bench::make_packets({1, 1, messages}, kind, 12345u + static_cast<std::uint32_t>(messages));
    AreaPacket packet;
    packet.files = testsupport::build_packet(packets.front());
    packet.messages = messages;
    packet.text_bytes = bench::text_bytes(packets);
    return packet;
}

void lay_out(const AreaPacket& packet) {
    testsupport::FileSet files;
    for (const char* extension : {"MIX", "FTI", "DAT", "XTI"}) {
        const std::string name = std::string("BENCH.") + extension;
        files[name] = packet.files.at(name);
    }
    bench::write_files("$$_D_$$.TMP", files);
}

// The FTI and XTI as the final assembly left them, before each timed run.
void restore(const AreaPacket& packet) {
    bench::write_files("$$_D_$$.TMP", {{"BENCH.FTI", packet.files.at("BENCH.FTI")},
                                       {"BENCH.XTI", packet.files.at("BENCH.XTI")}});
}

Figures time_post(const AreaPacket& packet, const std::function<void()>& mark,
                  const std::function<void()>& sort, int runs) {
    std::vector<double> marks;
    std::vector<double> sorts;
    std::vector<double> both;
    for (int r = 0; r < runs; ++r) {
        restore(packet);
        const bench::QuietStdout quiet;
        const bench::Stopwatch mark_clock;
        mark();
        marks.push_back(mark_clock.seconds());
        const bench::Stopwatch sort_clock;
        sort();
        sorts.push_back(sort_clock.seconds());
        both.push_back(marks.back() + sorts.back());
    }
    return {bench::median(marks), bench::median(sorts), bench::median(both)};
}

// The duplicate marks the packet's one area should get, worked out here from
// every text's normal form: by the checksums alone, as the baseline marks,
// and by the normal forms themselves, as MGX marks.
struct ExpectedMarks {
    std::vector<bool> by_checksum;
    std::vector<bool> by_text;
    std::size_t collisions = 0;  // texts marked by checksum alone
};

ExpectedMarks expected_marks(const std::vector<std::vector<std::uint8_t>>& texts) {
    ExpectedMarks marks;
    std::set<std::uint32_t> checksums;
    std::set<std::vector<std::uint8_t>> forms;
    for (const std::vector<std::uint8_t>& text : texts) {
        std::vector<std::uint8_t> form = text;
        form.resize(post::normal_form(form.data(), text.size()));
        const bool too_long = text.size() >= 0xC000;
        const std::uint32_t checksum = post::text_crc(form.data(), form.size());
        marks.by_checksum.push_back(!too_long && !checksums.insert(checksum).second);
        marks.by_text.push_back(!too_long && !forms.insert(form).second);
        if (marks.by_checksum.back() && !marks.by_text.back()) ++marks.collisions;
    }
    return marks;
}

// Whether the reader records hold the duplicate mark exactly where `marked`
// says, on top of the records as the assembly left them.
bool has_marks(const std::vector<std::uint8_t>& xti, const std::vector<std::uint8_t>& before,
               const std::vector<bool>& marked) {
    if (xti.size() != before.size() || xti.size() != 2 * marked.size()) return false;
    for (std::size_t k = 0; k < marked.size(); ++k) {
        const auto mark = static_cast<std::uint8_t>(marked[k] ? 0x08 : 0);
        if (xti[2 * k] != before[2 * k] || xti[2 * k + 1] != (before[2 * k + 1] | mark))
            return false;
    }
    return true;
}

// After both /D and /S: the same headers in the same order, and reader records
// that differ only where the baseline marks a text whose checksum alone
// repeats, `collisions` of them.
bool same_but_collisions(const testsupport::FileSet& mgx, const testsupport::FileSet& old,
                         std::size_t collisions) {
    if (mgx.at("BENCH.FTI") != old.at("BENCH.FTI")) return false;
    const std::vector<std::uint8_t>& a = mgx.at("BENCH.XTI");
    const std::vector<std::uint8_t>& b = old.at("BENCH.XTI");
    if (a.size() != b.size()) return false;
    std::size_t differing = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k]) continue;
        if (k % 2 == 0 || (a[k] | 0x08) != b[k]) return false;
        ++differing;
    }
    return differing == collisions;
}

testsupport::FileSet result_files() {
    return {{"BENCH.FTI", bench::read_file("$$_D_$$.TMP/BENCH.FTI")},
            {"BENCH.XTI", bench::read_file("$$_D_$$.TMP/BENCH.XTI")}};
}

// Marking alone, by each code on fresh files, against the marks worked out here.
bool marks_as_expected(const AreaPacket& packet, const run::PacketFiles& merged,
                       const ExpectedMarks& expected) {
    const std::vector<std::uint8_t>& before = packet.files.at("BENCH.XTI");
    const bench::QuietStdout quiet;
    restore(packet);
    baseline::mark_duplicates(merged);
    const bool old_right =
        has_marks(bench::read_file("$$_D_$$.TMP/BENCH.XTI"), before, expected.by_checksum);
    restore(packet);
    post::mark_duplicates(merged);
    return old_right &&
           has_marks(bench::read_file("$$_D_$$.TMP/BENCH.XTI"), before, expected.by_text);
}

void print_figures(const char* code, const AreaPacket& packet, const Figures& f) {
    const double messages = packet.messages;
    const double mb = static_cast<double>(packet.text_bytes) / k_mb;
    std::printf(
        "  %-9s /D %7.3f us/msg  /S %6.3f us/msg  | /D /S alone %7.3f us/msg, %7.2f ms/MB, %7.0f "
        "MB/s\n",
        code, f.mark / messages * 1e6, f.sort / messages * 1e6, f.both / messages * 1e6,
        f.both / mb * 1e3, mb / f.both);
}

// Median seconds of `runs` passes of `pass`.
double time_passes(int runs, const std::function<void()>& pass) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const bench::Stopwatch clock;
        pass();
        times.push_back(clock.seconds());
    }
    return bench::median(times);
}

// The texts of a packet's DAT, one by one, as the FTI places them.
std::vector<std::vector<std::uint8_t>> texts_of(const AreaPacket& packet) {
    const std::vector<std::uint8_t>& fti = packet.files.at("BENCH.FTI");
    const std::vector<std::uint8_t>& dat = packet.files.at("BENCH.DAT");
    std::vector<std::vector<std::uint8_t>> texts;
    for (std::size_t at = 0; at + records::k_fti_record_size <= fti.size();
         at += records::k_fti_record_size) {
        const records::FtiBytes header = records::fti_at(fti, at);
        const auto begin = dat.begin() + records::fti_text_offset(header);
        texts.emplace_back(begin, begin + records::fti_text_length(header));
    }
    return texts;
}

// The normaliser and the checksums alone, in memory, over every text.
void time_in_memory(const AreaPacket& packet, int runs) {
    const std::vector<std::vector<std::uint8_t>> texts = texts_of(packet);
    const double mb = static_cast<double>(packet.text_bytes) / k_mb;
    std::vector<std::uint8_t> buffer(0x10000);
    std::uint32_t sink = 0;
    auto normalise_all = [&](std::uint32_t (*normalise)(std::uint8_t*, std::size_t)) {
        return [&, normalise] {
            for (const auto& text : texts) {
                std::copy(text.begin(), text.end(), buffer.begin());
                sink ^= normalise(buffer.data(), text.size());
            }
        };
    };
    for (const auto& text : texts) {
        std::vector<std::uint8_t> a = text;
        std::vector<std::uint8_t> b = text;
        if (baseline::normalise_text(a.data(), a.size()) !=
            post::normalised_checksum(b.data(), b.size())) {
            std::fprintf(stderr, "post_bench: the normalisers disagree\n");
            std::exit(1);
        }
    }
    const double old_normalise = time_passes(runs, normalise_all(baseline::normalise_text));
    const double new_normalise = time_passes(runs, normalise_all(post::normalised_checksum));
    std::printf(
        "  normalise_text with its checksum, in memory: baseline %.0f MB/s, MGX %.0f MB/s "
        "(x%.1f)\n",
        mb / old_normalise, mb / new_normalise, old_normalise / new_normalise);

    struct Crc {
        const char* name;
        std::uint32_t (*crc)(const std::uint8_t*, std::size_t);
    };
    std::vector<Crc> crcs = {{"bytewise table (baseline)", baseline::text_crc},
                             {"slicing-by-8", bench::crc_slicing_by_8},
                             {"MGX (carry-less multiply)", post::text_crc}};
    if (bench::have_zlib()) crcs.push_back({"zlib crc32", bench::zlib_crc});
    std::printf("  CRC-32 over the raw texts, %zu texts of %.0f bytes on average, in memory:\n",
                texts.size(),
                static_cast<double>(packet.text_bytes) / static_cast<double>(texts.size()));
    for (const Crc& crc : crcs) {
        for (const auto& text : texts) {
            if (crc.crc(text.data(), text.size()) != baseline::text_crc(text.data(), text.size())) {
                std::fprintf(stderr, "post_bench: %s gives another checksum\n", crc.name);
                std::exit(1);
            }
        }
        const double seconds = time_passes(runs, [&] {
            for (const auto& text : texts) sink ^= crc.crc(text.data(), text.size());
        });
        std::printf("    %-26s %7.0f MB/s\n", crc.name, mb / seconds);
    }
    if (!bench::have_zlib()) std::printf("    (zlib crc32 not measured: this build has no zlib)\n");
    if (sink == 0x12345678u) std::printf(" \n");  // keeps the work from being optimised away
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    const int sizes[] = {6500, 65000};
    const fs::path root = fs::temp_directory_path() / "mgx-post-bench";
    const fs::path previous = fs::current_path();
    std::printf(
        "post_bench: duplicate marking (/D) and sorting (/S) alone, in process, one area;\n"
        "median of %d runs; baseline = the landed code of d228e26\n",
        runs);
    for (const bench::TextKind kind : {bench::TextKind::realistic, bench::TextKind::short_texts}) {
        double per_message[2][2] = {{0, 0}, {0, 0}};  // [size][baseline, MGX]
        for (int s = 0; s < 2; ++s) {
            const AreaPacket packet = make_area_packet(sizes[s], kind);
            fs::remove_all(root);
            fs::create_directories(root);
            fs::current_path(root);
            lay_out(packet);
            std::printf("\n%s: %d messages in one area, %.1f MB of text (%.0f bytes a text)\n",
                        bench::kind_name(kind), packet.messages,
                        static_cast<double>(packet.text_bytes) / k_mb,
                        static_cast<double>(packet.text_bytes) / packet.messages);

            const run::PacketFiles merged = run::merged_packet_files("BENCH");
            const Figures old_figures = time_post(
                packet, [&] { baseline::mark_duplicates(merged); },
                [&] { baseline::sort_by_date(merged, true); }, runs);
            const testsupport::FileSet old_result = result_files();
            const Figures new_figures = time_post(
                packet, [&] { post::mark_duplicates(merged); },
                [&] { post::sort_by_date(merged, true); }, runs);
            const ExpectedMarks expected = expected_marks(texts_of(packet));
            if (!same_but_collisions(result_files(), old_result, expected.collisions) ||
                !marks_as_expected(packet, merged, expected)) {
                std::fprintf(stderr,
                             "post_bench: MGX or the baseline marks other texts than expected\n");
                return 1;
            }
            std::printf("  texts whose checksum alone repeats (marked by the baseline only): %zu\n",
                        expected.collisions);
            print_figures("baseline", packet, old_figures);
            print_figures("MGX", packet, new_figures);
            std::printf(
                "  /D /S alone: MGX %.1f times as fast as the baseline (/D %.1f times, /S %.1f "
                "times)\n",
                old_figures.both / new_figures.both, old_figures.mark / new_figures.mark,
                old_figures.sort / new_figures.sort);
            per_message[s][0] = old_figures.both / packet.messages;
            per_message[s][1] = new_figures.both / packet.messages;
            if (s == 1) time_in_memory(packet, runs);
            fs::current_path(previous);
            fs::remove_all(root);
        }
        std::printf("  per-message ratio of /D /S alone, large / small: baseline %.2f, MGX %.2f\n",
                    per_message[1][0] / per_message[0][0], per_message[1][1] / per_message[0][1]);
    }
    return 0;
}
