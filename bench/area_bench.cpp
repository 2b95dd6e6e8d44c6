// Times the merging of area lists alone, in process: 8 packages that each
// list every one of N areas, at two sizes ten times apart, read from their INF
// files by merge::merge_package_areas. Two shapes: every package gives each
// echo tag the same number, as the packets of the old rules do; and a board
// that numbers its areas by their place, where every package adds an area in
// front, so that every area moves in every package (the most moves there can
// be). The first shape is also merged by the old rule (areas by number alone,
// bench/baseline_areas.cpp), which must give the same list. Work that grows
// as n log n shows nearly the same time per record at both sizes; a walk of
// the whole list per record would make the larger figure about ten times the
// smaller.
//
//   area_bench [runs]        (default 5 runs per case; the median is shown)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "baseline_areas.h"
#include "bench_run.h"
#include "merge/area_list.h"
#include "merge/merge_state.h"
#include "support/packet_records.h"

namespace {

namespace fs = std::filesystem;

constexpr int k_packages = 8;
constexpr int k_sizes[] = {6000, 60000};

// The INF files of the packages, oldest first, each listing the areas by
// their place from 1: the N areas, and where every package adds an area in
// front, package p's p added areas before them, the newest first.
std::vector<run::PacketFiles> lay_out(int areas, bool renumbered, const fs::path& dir) {
    std::vector<run::PacketFiles> packages;
    const auto first_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int p = 0; p < k_packages; ++p) {
        testsupport::Bytes inf = testsupport::inf_header({.system_name = std::to_string(p)});
        const int added = renumbered ? p : 0;
        for (int place = 0; place < added + areas; ++place) {
            std::string tag = place < added ? "NEW." : "ECHO.";
            tag += std::to_string(place < added ? added - place : place - added);
            const testsupport::Bytes record = testsupport::inf_area(
                {.number = std::to_string(place + 1), .echotag = tag, .title = tag});
            inf.insert(inf.end(), record.begin(), record.end());
        }
        const std::string name = std::to_string(p).append(".INF");
        const fs::path path = dir / name;
        bench::write_files(dir, {{name, inf}});
        fs::last_write_time(path, first_time + std::chrono::minutes(p));
        run::PacketFiles files;
        files.inf = path.string();
        packages.push_back(files);
    }
    return packages;
}

// The median time of `runs` merges of all packages, and the list the last one left.
double time_merges(
    const std::function<merge::AreaList(const std::vector<run::PacketFiles>&)>& merge,
    const std::vector<run::PacketFiles>& packages, int runs, merge::AreaList& list) {
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const bench::QuietStdout quiet;
        const bench::Stopwatch watch;
        list = merge(packages);
        seconds.push_back(watch.seconds());
    }
    return bench::median(seconds);
}

merge::AreaList merge_by_tag(const std::vector<run::PacketFiles>& packages) {
    merge::MergeState state = merge::start_merging();
    for (const run::PacketFiles& files : packages) merge::merge_package_areas(files, state);
    return state.area_list;
}

bool same_lists(const merge::AreaList& a, const merge::AreaList& b) {
    return std::equal(a.nodes.begin(), a.nodes.end(), b.nodes.begin(), b.nodes.end(),
                      [](const auto& x, const auto& y) {
                          return x.first == y.first && x.second.index == y.second.index &&
                                 x.second.area == y.second.area;
                      });
}

// Times one shape at both sizes; false when MGX and the baseline disagree.
bool time_shape(bool renumbered, int runs, const fs::path& root) {
    double per_record[2][2] = {{0, 0}, {0, 0}};  // [size][baseline, MGX]
    std::printf("\n%s\n", renumbered ? "every package adds an area in front: every area moves"
                                     : "every package gives each echo tag the same number");
    for (int s = 0; s < 2; ++s) {
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path previous = fs::current_path();
        fs::current_path(root);
        const std::vector<run::PacketFiles> packages = lay_out(k_sizes[s], renumbered, root);
        const double records = static_cast<double>(k_packages) * k_sizes[s];
        merge::AreaList by_tag;
        const double mgx = time_merges(merge_by_tag, packages, runs, by_tag);
        std::printf("  %6d areas: MGX %.3f s = %.3f us a record", k_sizes[s], mgx,
                    mgx / records * 1e6);
        per_record[s][1] = mgx / records;
        bool same = true;
        if (!renumbered) {
            merge::AreaList by_number;
            const double old = time_merges(baseline::merge_by_number, packages, runs, by_number);
            std::printf("; baseline %.3f s = %.3f us a record (MGX takes %.2f times as long)", old,
                        old / records * 1e6, mgx / old);
            per_record[s][0] = old / records;
            same = same_lists(by_tag, by_number);
        }
        std::printf("\n");
        fs::current_path(previous);
        fs::remove_all(root);
        if (!same) {
            std::fprintf(stderr, "area_bench: MGX and the baseline give other lists\n");
            return false;
        }
    }
    std::printf("  per-record ratio, large / small: MGX %.2f", per_record[1][1] / per_record[0][1]);
    if (!renumbered) std::printf(", baseline %.2f", per_record[1][0] / per_record[0][0]);
    std::printf("\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    std::printf(
        "area_bench: area lists of %d packages merged alone, in process; median of %d runs;\n"
        "baseline = areas merged by number alone, as before echo tags were matched\n",
        k_packages, runs);
    const fs::path root = fs::temp_directory_path() / "mgx-area-bench";
    for (const bool renumbered : {false, true}) {
        if (!time_shape(renumbered, runs, root)) return 1;
    }
    return 0;
}
