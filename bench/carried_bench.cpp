// Times the carrying of the files a package holds beside its packet
// (bulletins, attachments) into the merged packet, per carried file, at 1,000
// and 10,000 files:
//
// - in process: merge::carry_package_files on a source work directory of N
//   carried files, once into an empty destination ("new") and once over an
//   earlier copy of each in other letter case ("replacing");
// - whole mgx runs (with --whole): one stored ZIP package of a small packet
//   and N carried files, unpacked, merged, packed and tested.
//
// Work that grows linearly gives the same time per file at both sizes; a
// look through the whole destination for every file makes the larger figure
// ten times the smaller or more. The goal: at most 1.3 times.
//
//   carried_bench [runs] [--whole] [--mgx PATH]
//
// Default: 5 runs per case (the median is shown), the mgx built beside this.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_run.h"
#include "merge/carried_files.h"
#include "run/log.h"
#include "run/paths.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int k_sizes[] = {1000, 10000};
constexpr double k_goal = 1.3;

struct Options {
    int runs = 5;
    bool whole = false;
    std::string mgx = MGX_BENCH_BINARY;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--whole") {
            options.whole = true;
        } else if (arg == "--mgx" && i + 1 < argc) {
            options.mgx = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            options.runs = std::max(1, std::atoi(arg.c_str()));
        } else {
            std::fprintf(stderr, "usage: carried_bench [runs] [--whole] [--mgx PATH]\n");
            std::exit(2);
        }
    }
    return options;
}

// N bulletins of about 200 bytes, named as a BBS names them, in capitals or not.
testsupport::FileSet carried_files(int count, bool capitals) {
    testsupport::FileSet files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, capitals ? "BLT%05d.TXT" : "blt%05d.txt", i);
        std::string text = "Bulletin " + std::to_string(i) + "\r\n";
        while (text.size() < 200) text += "News of the day, and more of it.\r\n";
        files[name] = std::vector<std::uint8_t>(text.begin(), text.end());
    }
    return files;
}

void print_ratio(const char* what, const double per_file[2]) {
    const double ratio = per_file[1] / per_file[0];
    std::printf("  %-10s per carried file, 10,000 / 1,000: %.2f (goal at most %.1f: %s)\n", what,
                ratio, k_goal, ratio <= k_goal ? "met" : "missed");
}

// Median seconds of `runs` calls of the carrying step, each after `prepare`.
double time_carrying(int runs, const std::function<void()>& prepare) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        prepare();
        const bench::QuietStdout quiet;
        const bench::Stopwatch clock;
        merge::carry_package_files();
        times.push_back(clock.seconds());
    }
    return bench::median(times);
}

void in_process(int runs, const fs::path& root) {
    std::printf("in process, merge::carry_package_files; median of %d runs\n", runs);
    double per_file[2][2] = {};  // [size][new, replacing]
    for (int s = 0; s < 2; ++s) {
        const int count = k_sizes[s];
        fs::remove_all(root);
        fs::create_directories(root);
        fs::current_path(root);
        bench::write_files(run::k_source_dir, carried_files(count, true));
        const testsupport::FileSet earlier = carried_files(count, false);
        for (int replacing = 0; replacing < 2; ++replacing) {
            const double seconds = time_carrying(runs, [&] {
                run::close_log();
                fs::remove("MGX.LOG");
                fs::remove_all(run::k_dest_dir);
                fs::create_directories(run::k_dest_dir);
                if (replacing != 0) bench::write_files(run::k_dest_dir, earlier);
            });
            per_file[s][replacing] = seconds / count;
            std::printf("  %6d files, %-9s %8.2f ms in all, %6.2f us per file\n", count,
                        replacing != 0 ? "replacing" : "new", seconds * 1e3,
                        per_file[s][replacing] * 1e6);
        }
        run::close_log();
        fs::current_path(root.parent_path());
    }
    const double fresh[2] = {per_file[0][0], per_file[1][0]};
    const double replaced[2] = {per_file[0][1], per_file[1][1]};
    print_ratio("new", fresh);
    print_ratio("replacing", replaced);
}

void whole_runs(const Options& options, const fs::path& root) {
    std::printf("\nwhole mgx runs of one stored ZIP package, %s; median of %d runs\n",
                options.mgx.c_str(), options.runs);
    double per_file[2] = {};
    for (int s = 0; s < 2; ++s) {
        const int count = k_sizes[s];
        fs::remove_all(root);
        const fs::path packages = root / "packages";
        fs::create_directories(packages);
        testsupport::Packet packet = testsupport::small_packet("BENCH");
        packet.extra_files = carried_files(count, true);
        bench::zip_packet(testsupport::build_packet(packet), packages / "BENCH.SU1");
        std::vector<double> times;
        for (int r = 0; r < options.runs; ++r) {
            times.push_back(bench::run_mgx(options.mgx, MGX_BENCH_RUSAGE_SHIM, packages,
                                           root / "work", {"BENCH.*"})
                                .wall);
        }
        per_file[s] = bench::median(times) / count;
        std::printf("  %6d files: %8.2f s a run, %6.1f us per file\n", count, bench::median(times),
                    per_file[s] * 1e6);
    }
    print_ratio("whole run", per_file);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    const fs::path root = fs::temp_directory_path() / "mgx-carried-bench";
    std::printf("carried_bench: the files a package carries, per carried file\n");
    in_process(options.runs, root / "in-process");
    if (options.whole) whole_runs(options, root / "whole");
    fs::remove_all(root);
    return 0;
}
