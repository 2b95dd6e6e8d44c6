// Times whole mgx runs (unpacking, merging, packing) of 8 packages of 50
// areas at two sizes ten times apart, once with texts of realistic size and
// once with short ones, each run without switches, with /D and with /D /S.
// The differences are what /D and /D /S alone cost, shown per message and
// per MB of message text, in wall time and in the CPU time of the mgx process
// itself (the archivers, which are its children, left out: see
// rusage_shim.cpp). Each round first runs the reference: the archivers'
// commands alone, with `cat` in place of the merge (bench::run_reference).
//
// With --baseline, a second mgx binary (built from an earlier commit, say) is
// measured in the same rounds on the same packages, and the merged packets
// of both are compared file by file.
//
//   merge_bench [runs] [--baseline PATH] [--mgx PATH] [--small-only | --large-only]
//
// Default: 3 runs per case (the median is shown), the mgx built beside this.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "corpus.h"

namespace {

namespace fs = std::filesystem;

constexpr double k_mb = 1e6;

struct Binary {
    std::string label;
    std::string path;
};

struct Median {
    double wall = 0;
    double own_cpu = 0;
    double all_cpu = 0;
};

struct Options {
    int runs = 3;
    std::vector<Binary> binaries;
    bool small_only = false;
    bool large_only = false;
};

Options parse(int argc, char** argv) {
    Options options;
    std::string baseline;
    std::string current = MGX_BENCH_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--baseline" && i + 1 < argc) {
            baseline = argv[++i];
        } else if (arg == "--mgx" && i + 1 < argc) {
            current = argv[++i];
        } else if (arg == "--small-only") {
            options.small_only = true;
        } else if (arg == "--large-only") {
            options.large_only = true;
        } else if (!arg.empty() && arg[0] != '-') {
            options.runs = std::max(1, std::atoi(arg.c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: merge_bench [runs] [--baseline PATH] [--mgx PATH] [--small-only | "
                         "--large-only]\n");
            std::exit(2);
        }
    }
    if (!baseline.empty())
        options.binaries.push_back({"baseline", fs::absolute(baseline).string()});
    options.binaries.push_back({"MGX", fs::absolute(current).string()});
    return options;
}

// The switches of the three runs of each binary in a round.
enum Runs : std::size_t { k_plain, k_dupes, k_both, k_run_kinds };
const std::vector<std::string> k_run_args[k_run_kinds] = {
    {"BENCH.*"}, {"/D", "BENCH.*"}, {"/D", "/S", "BENCH.*"}};
const char* const k_run_names[k_run_kinds] = {"plain", "/D", "/D /S"};

// What one binary's runs cost: the medians of its runs of each kind, what /D
// and /D /S added to the plain run of the same round (a pair measured close
// together, so a slow spell of the machine touches both alike), and each
// run's ratio to the reference of its round.
struct Figures {
    Median runs[k_run_kinds];
    double alone_cpu[k_run_kinds] = {};
    double alone_wall[k_run_kinds] = {};
    double cpu_ratio = 0;                      // /D /S over plain, CPU of mgx
    double of_reference[k_run_kinds] = {};     // wall over the reference's
    testsupport::FileSet merged[k_run_kinds];  // the last round's merged packets
};

struct Measured {
    double reference = 0;  // median wall seconds
    std::vector<Figures> figures;
};

Median median_of(const std::vector<bench::RunCost>& runs) {
    std::vector<double> wall;
    std::vector<double> own;
    std::vector<double> all;
    for (const bench::RunCost& cost : runs) {
        wall.push_back(cost.wall);
        own.push_back(cost.own_cpu());
        all.push_back(cost.all_cpu);
    }
    return Median{bench::median(wall), bench::median(own), bench::median(all)};
}

// The figures of one binary from its runs, round by round, and the reference's.
using RunsOfEachKind = std::array<std::vector<bench::RunCost>, k_run_kinds>;

Figures figures_of(const RunsOfEachKind& runs, const std::vector<double>& reference) {
    Figures f;
    for (std::size_t k = 0; k < k_run_kinds; ++k) {
        f.runs[k] = median_of(runs[k]);
        std::vector<double> cpu;
        std::vector<double> wall;
        std::vector<double> of_reference;
        for (std::size_t r = 0; r < runs[k].size(); ++r) {
            cpu.push_back(runs[k][r].own_cpu() - runs[k_plain][r].own_cpu());
            wall.push_back(runs[k][r].wall - runs[k_plain][r].wall);
            of_reference.push_back(runs[k][r].wall / reference[r]);
        }
        f.alone_cpu[k] = bench::median(cpu);
        f.alone_wall[k] = bench::median(wall);
        f.of_reference[k] = bench::median(of_reference);
    }
    std::vector<double> ratio;
    for (std::size_t r = 0; r < runs[k_plain].size(); ++r) {
        ratio.push_back(runs[k_both][r].own_cpu() / runs[k_plain][r].own_cpu());
    }
    f.cpu_ratio = bench::median(ratio);
    return f;
}

// `runs` rounds, each running the reference and then every binary without
// switches, with /D and with /D /S; the last round's merged packets are kept.
Measured measure(const Options& options, const fs::path& packages, const fs::path& work) {
    const std::size_t n = options.binaries.size();
    std::vector<double> reference;
    std::vector<RunsOfEachKind> runs(n);
    std::vector<Figures> figures(n);
    for (int r = 0; r < options.runs; ++r) {
        reference.push_back(bench::run_reference(packages, work));
        for (std::size_t b = 0; b < n; ++b) {
            for (std::size_t k = 0; k < k_run_kinds; ++k) {
                runs[b][k].push_back(bench::run_mgx(options.binaries[b].path, MGX_BENCH_RUSAGE_SHIM,
                                                    packages, work, k_run_args[k]));
                if (r + 1 == options.runs) {
                    figures[b].merged[k] =
                        bench::unzip_files(work / "BENCH.000", work.string() + ".out");
                }
            }
        }
    }
    fs::remove_all(work.string() + ".out");
    Measured measured{bench::median(reference), {}};
    for (std::size_t b = 0; b < n; ++b) {
        Figures f = figures_of(runs[b], reference);
        for (std::size_t k = 0; k < k_run_kinds; ++k) f.merged[k] = std::move(figures[b].merged[k]);
        measured.figures.push_back(std::move(f));
    }
    return measured;
}

void print_figures(const Binary& binary, const Figures& f, const bench::CorpusShape& shape,
                   double mb) {
    std::printf(
        "  %-8s wall: plain %.3f s (%.3f x the reference), /D %.3f s, /D /S %.3f s (%.3f x) | "
        "CPU of mgx: plain %.3f s, /D %.3f s, /D /S %.3f s, ratio %.2f (archivers too: %.3f s, "
        "%.3f s)\n",
        binary.label.c_str(), f.runs[k_plain].wall, f.of_reference[k_plain], f.runs[k_dupes].wall,
        f.runs[k_both].wall, f.of_reference[k_both], f.runs[k_plain].own_cpu,
        f.runs[k_dupes].own_cpu, f.runs[k_both].own_cpu, f.cpu_ratio, f.runs[k_both].all_cpu,
        f.runs[k_plain].all_cpu);
    for (const std::size_t k : {k_dupes, k_both}) {
        std::printf(
            "  %-8s %-5s alone: CPU %.3f s = %.2f us/msg, %.2f ms/MB (%.0f MB/s); "
            "wall %.3f s = %.2f us/msg\n",
            "", k_run_names[k], f.alone_cpu[k], f.alone_cpu[k] / shape.messages * 1e6,
            f.alone_cpu[k] / mb * 1e3, mb / f.alone_cpu[k], f.alone_wall[k],
            f.alone_wall[k] / shape.messages * 1e6);
    }
}

// Whether every binary made the same merged packets as the first, file by file.
bool same_output(const std::vector<Figures>& figures) {
    return std::all_of(figures.begin(), figures.end(), [&](const Figures& f) {
        for (std::size_t k = 0; k < k_run_kinds; ++k) {
            if (f.merged[k] != figures.front().merged[k]) return false;
        }
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    const bench::CorpusShape shapes[] = {{8, 50, 20000}, {8, 50, 200000}};
    const fs::path root = fs::temp_directory_path() / "mgx-merge-bench";
    std::printf(
        "merge_bench: whole mgx runs, median of %d; CPU = user + system of the mgx process\n"
        "itself, archivers excluded; /D and /D /S alone, the ratios: medians over the rounds\n"
        "of (run with) - (run without), and of (run with /D /S) / (run without) and\n"
        "(run) / (the reference of its round)\n",
        options.runs);
    for (const Binary& binary : options.binaries) {
        std::printf("  %-8s %s\n", binary.label.c_str(), binary.path.c_str());
    }
    for (const bench::TextKind kind : {bench::TextKind::realistic, bench::TextKind::short_texts}) {
        std::vector<double> alone_per_message[2];  // [size][binary]
        for (int s = options.large_only ? 1 : 0; s < (options.small_only ? 1 : 2); ++s) {
            const bench::CorpusShape& shape = shapes[s];
            const fs::path packages = root / "packages";
            fs::remove_all(root);
            fs::create_directories(packages);
            std::uint64_t text_bytes = 0;
            {
                const std::vector<testsupport::Packet> packets =
                    bench::make_packets(shape, kind, 17u + static_cast<std::uint32_t>(s));
                text_bytes = bench::text_bytes(packets);
                // One minute apart, so that mgx merges them in this order.
                const auto first_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
                for (std::size_t p = 0; p < packets.size(); ++p) {
                    const fs::path package = packages / ("BENCH.P" + std::to_string(p));
                    bench::zip_packet(testsupport::build_packet(packets[p]), package);
                    fs::last_write_time(package, first_time + std::chrono::minutes(p));
                }
            }
            const double mb = static_cast<double>(text_bytes) / k_mb;
            std::printf(
                "\n%s: %d packages, %d areas, %d messages, %.1f MB of text (%.0f bytes a text)\n",
                bench::kind_name(kind), shape.packages, shape.areas, shape.messages, mb,
                static_cast<double>(text_bytes) / shape.messages);

            const Measured measured = measure(options, packages, root / "run");
            std::printf(
                "  reference (the archivers' commands mgx runs, cat of the packet files): wall "
                "%.3f s\n",
                measured.reference);
            for (std::size_t b = 0; b < options.binaries.size(); ++b) {
                print_figures(options.binaries[b], measured.figures[b], shape, mb);
                alone_per_message[s].push_back(measured.figures[b].alone_cpu[k_both] /
                                               shape.messages);
            }
            if (options.binaries.size() > 1) {
                const Figures& before = measured.figures.front();
                const Figures& after = measured.figures.back();
                std::printf(
                    "  MGX against the baseline: /D alone %.2f times as fast (CPU of mgx), %.2f "
                    "times (wall); /D /S alone %.2f times (CPU)\n",
                    before.alone_cpu[k_dupes] / after.alone_cpu[k_dupes],
                    before.alone_wall[k_dupes] / after.alone_wall[k_dupes],
                    before.alone_cpu[k_both] / after.alone_cpu[k_both]);
                const bool same = same_output(measured.figures);
                std::printf("  merged packets (plain, /D, /D /S): %s\n",
                            same ? "identical" : "DIFFERENT between the binaries");
                if (!same) return 1;
            }
            fs::remove_all(root);
        }
        if (!options.small_only && !options.large_only) {
            std::printf("  per-message ratio of /D /S alone (CPU), large / small:");
            for (std::size_t b = 0; b < options.binaries.size(); ++b) {
                std::printf(" %s %.2f", options.binaries[b].label.c_str(),
                            alone_per_message[1][b] / alone_per_message[0][b]);
            }
            std::printf("\n");
        }
    }
    return 0;
}
