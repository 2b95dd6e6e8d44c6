// Measures duplicate marking and sorting by date (/D /S) on one package whose single area
// holds N messages, many of them copies and all dates shuffled, at two sizes ten times apart,
// and prints the median time per message of each. Work that grows linearly with the area
// shows about the same figure at both sizes; comparing every message with all earlier ones
// would make the larger figure about ten times the smaller. A plain merge of the same package
// is timed too, so that the share of the two operations can be told apart.
//
//   post_bench [runs]        (default 5 runs per size; the median is shown)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_run.h"
#include "records/fti_record.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "records/byte_order.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using bench::put_text;
using bench::write_file;



// One package BENCH.PKG with area 1 of `count` messages (an area holds at most 65535). About
// three messages in four repeat an earlier text, with other control lines and origin lines, so
// that they are found only after normalising.
void write_package(const fs::path& dir, int count) {
    const fs::path files = dir / "files";
    fs::create_directories(files);
    std::vector<std::uint8_t> inf(records::k_inf_header_size);
    inf[0] = 3;
    put_text(inf, records::k_inf_login_name_offset, "Bench User");
    std::vector<std::uint8_t> area(records::k_inf_area_size);
    put_text(area, 0, "1");
    put_text(area, 6, "BENCH");
    put_text(area, 27, "One large area");
    inf.insert(inf.end(), area.begin(), area.end());

    records::MixRecord record;
    record.area_number[0] = '1';
    record.message_count = static_cast<std::uint16_t>(count);
    record.header_offset = 0;
    const auto mix = records::encode_mix(record);

    static const char* const k_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::uint8_t> fti, dat;
    std::uint32_t seed = 12345u;
    const unsigned distinct = static_cast<unsigned>(count / 4 + 1);
    for (int m = 0; m < count; ++m) {
        seed = seed * 1103515245u + 12345u;
        const unsigned text_id = (seed >> 8) % distinct;
        const std::string text =
            " \x01MSGID: 1:2/" + std::to_string(m) + " " + std::to_string(seed) +
            "\r\x01PID: Bench\rMessage " + std::to_string(text_id) +
            " of the large area.\rSome body text that repeats.\r\r"
            "... Tagline " +
            std::to_string(m % 7) + "\r--- Bench " + std::to_string(m % 3) + "\r * Origin: Node " +
            std::to_string(m) + " (1:2/" + std::to_string(m % 100) + ")\r";
        records::FtiRecord header{};
        std::copy_n("Sender", 6, header.begin());
        std::copy_n("All", 3, header.begin() + records::k_fti_to_name_offset);
        char date[32];
        std::snprintf(date, sizeof date, "%02u %s %02u  %02u:%02u:%02u", 1 + (seed >> 3) % 28,
                      k_months[(seed >> 5) % 12], 94 + (seed >> 9) % 6, (seed >> 12) % 24,
                      (seed >> 17) % 60, (seed >> 23) % 60);
        std::copy_n(date, std::char_traits<char>::length(date),
                    header.begin() + records::k_fti_date_offset);
        records::put_le32(header, records::k_fti_text_offset_offset,
                      static_cast<std::uint32_t>(dat.size()));
        records::put_le32(header, records::k_fti_text_length_offset,
                      static_cast<std::uint32_t>(text.size()));
        fti.insert(fti.end(), header.begin(), header.end());
        dat.insert(dat.end(), text.begin(), text.end());
    }
    write_file(files / "BENCH.INF", inf);
    write_file(files / "BENCH.MIX", std::vector<std::uint8_t>(mix.begin(), mix.end()));
    write_file(files / "BENCH.FTI", fti);
    write_file(files / "BENCH.DAT", dat);
    bench::zip_packet(files, dir / "BENCH.PKG");
    fs::remove_all(files);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int sizes[] = {6500, 65000};
    const fs::path root = fs::temp_directory_path() / "mgx-post-bench";
    double whole[2] = {0, 0};
    double post[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        const int count = sizes[s];
        const fs::path dir = root / std::to_string(count);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_package(dir, count);
        const double with_post = bench::median_run_seconds(dir, {"/D", "/S", "BENCH.*"}, runs);
        const double plain = bench::median_run_seconds(dir, {"BENCH.*"}, runs);
        whole[s] = with_post / count * 1e6;
        post[s] = std::max(0.0, with_post - plain) / count * 1e6;
        std::printf(
            "%d messages in one area: /D /S median %.3f s, %.2f us per message; "
            "plain merge %.3f s; /D /S alone %.2f us per message\n",
            count, with_post, whole[s], plain, post[s]);
        fs::remove_all(dir);
    }
    fs::remove_all(root);
    std::printf(
        "per-message ratio, large / small: %.2f (whole run with /D /S), %.2f (/D /S alone)\n",
        whole[1] / whole[0], post[0] > 0 ? post[1] / post[0] : 0.0);
    return 0;
}
