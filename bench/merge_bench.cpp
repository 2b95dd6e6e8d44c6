// Measures a whole mgx run (unpack, merge, /D, /S, pack) on synthetic packages
// at two sizes ten times apart, and prints the time per message of each. A
// merge whose cost grows linearly shows about the same figure at both sizes.
//
//   merge_bench [runs]        (default 5 runs per size; the median is shown)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/fti_record.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "records/byte_order.h"
#include "bench_run.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using bench::put_text;
using bench::write_file;

struct Size {
    int packages;
    int areas;
    int messages;  // over all packages
};

// One package: every area listed, its share of the messages spread over the areas.
void write_package(const fs::path& dir, const Size& size, int package, std::uint32_t seed) {
    const fs::path files = dir / ("p" + std::to_string(package));
    fs::create_directories(files);
    std::vector<std::uint8_t> inf(records::k_inf_header_size);
    inf[0] = 3;
    put_text(inf, records::k_inf_login_name_offset, "Bench User");
    for (int a = 0; a < size.areas; ++a) {
        std::vector<std::uint8_t> area(records::k_inf_area_size);
        put_text(area, 0, std::to_string(a + 1));
        put_text(area, 6, "AREA" + std::to_string(a + 1));
        put_text(area, 27, "Synthetic area " + std::to_string(a + 1));
        inf.insert(inf.end(), area.begin(), area.end());
    }
    const int per_package = size.messages / size.packages;
    std::vector<std::uint8_t> mix, fti, dat;
    static const char* const k_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int a = 0; a < size.areas; ++a) {
        const int count = per_package / size.areas + (a < per_package % size.areas ? 1 : 0);
        if (count == 0) continue;
        records::MixRecord record;
        const std::string number = std::to_string(a + 1);
        std::copy(number.begin(), number.end(), record.area_number.begin());
        record.message_count = static_cast<std::uint16_t>(count);
        record.header_offset = static_cast<std::uint32_t>(fti.size());
        const auto bytes = records::encode_mix(record);
        mix.insert(mix.end(), bytes.begin(), bytes.end());
        for (int m = 0; m < count; ++m) {
            seed = seed * 1103515245u + 12345u;
            // Every fifth message repeats an earlier text, so /D has work.
            const unsigned text_id = (m % 5 == 4) ? static_cast<unsigned>(m - 4) : seed % 100000u;
            const std::string text = " Message " + std::to_string(text_id) +
                                     " of a synthetic area.\rSome body text for the merge.\r"
                                     "--- bench\r * Origin: Bench BBS (1:2/3)\r";
            records::FtiRecord header{};
            std::copy_n("Sender", 6, header.begin());
            std::copy_n("Bench User", 10, header.begin() + records::k_fti_to_name_offset);
            char date[32];
            std::snprintf(date, sizeof date, "%02u %s %02u  %02u:%02u:%02u", 1 + seed % 28,
                          k_months[(seed >> 5) % 12], 94 + (seed >> 9) % 6, (seed >> 12) % 24,
                          (seed >> 17) % 60, (seed >> 23) % 60);
            std::copy_n(date, std::char_traits<char>::length(date),
                        header.begin() + records::k_fti_date_offset);
            records::put_le32(header, records::k_fti_text_offset_offset, static_cast<std::uint32_t>(dat.size()));
            records::put_le32(header, records::k_fti_text_length_offset, static_cast<std::uint32_t>(text.size()));
            fti.insert(fti.end(), header.begin(), header.end());
            dat.insert(dat.end(), text.begin(), text.end());
        }
    }
    write_file(files / "BENCH.INF", inf);
    write_file(files / "BENCH.MIX", mix);
    write_file(files / "BENCH.FTI", fti);
    write_file(files / "BENCH.DAT", dat);
    bench::zip_packet(files, dir / ("BENCH.P" + std::to_string(package)));
    fs::remove_all(files);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Size sizes[] = {{4, 50, 20000}, {4, 500, 200000}};
    const fs::path root = fs::temp_directory_path() / "mgx-bench";
    double per_message[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        const Size& size = sizes[s];
        const fs::path dir = root / std::to_string(s);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int p = 0; p < size.packages; ++p) {
            write_package(dir, size, p, 17u + static_cast<std::uint32_t>(p));
        }
        const double seconds = bench::median_run_seconds(dir, {"/D", "/S", "BENCH.*"}, runs);
        per_message[s] = seconds / size.messages * 1e6;
        std::printf("%d packages, %d areas, %d messages: median %.3f s, %.2f us per message\n",
                    size.packages, size.areas, size.messages, seconds, per_message[s]);
        fs::remove_all(dir);
    }
    std::printf("per-message ratio, large / small: %.2f\n", per_message[1] / per_message[0]);
    return 0;
}
