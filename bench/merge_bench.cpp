// Times whole mgx runs (unpacking, merging, packing) of 8 packages of 50
// areas at two sizes ten times apart, once with texts of realistic size and
// once with short ones, each run once with /D /S and once without. The
// difference is what /D /S alone costs, shown per message and per MB of
// message text, in wall time and in the CPU time of the mgx process itself
// (the archivers, which are its children, left out: see rusage_shim.cpp).
//
// With --baseline, a second mgx binary (built from d228e26, say) is measured
// in the same run on the same packages, and the merged packets of both are
// compared file by file.
//
//   merge_bench [runs] [--baseline PATH] [--mgx PATH] [--small-only]
//
// Default: 3 runs per case (the median is shown), the mgx built beside this.

#include <algorithm>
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
        } else if (!arg.empty() && arg[0] != '-') {
            options.runs = std::max(1, std::atoi(arg.c_str()));
        } else {
            std::fprintf(
                stderr,
                "usage: merge_bench [runs] [--baseline PATH] [--mgx PATH] [--small-only]\n");
            std::exit(2);
        }
    }
    if (!baseline.empty())
        options.binaries.push_back({"baseline", fs::absolute(baseline).string()});
    options.binaries.push_back({"MGX", fs::absolute(current).string()});
    return options;
}

// What one binary's runs cost: the medians of the runs without /D /S and
// with, and the medians over the rounds of what /D /S added to the run just
// before it (a pair measured back to back, so a slow spell of the machine
// touches both alike).
struct Figures {
    Median plain;
    Median post;
    double alone_cpu = 0;
    double alone_wall = 0;
    double cpu_ratio = 0;
};

// `runs` rounds, each running every binary without and with /D /S.
std::vector<Figures> measure(const Options& options, const fs::path& packages,
                             const fs::path& work) {
    const std::size_t n = options.binaries.size();
    std::vector<std::vector<bench::RunCost>> plain_runs(n);
    std::vector<std::vector<bench::RunCost>> post_runs(n);
    for (int r = 0; r < options.runs; ++r) {
        for (std::size_t b = 0; b < n; ++b) {
            const std::string& binary = options.binaries[b].path;
            plain_runs[b].push_back(
                bench::run_mgx(binary, MGX_BENCH_RUSAGE_SHIM, packages, work, {"BENCH.*"}));
            post_runs[b].push_back(bench::run_mgx(binary, MGX_BENCH_RUSAGE_SHIM, packages, work,
                                                  {"/D", "/S", "BENCH.*"}));
        }
    }
    auto median_of = [](const std::vector<bench::RunCost>& runs) {
        std::vector<double> wall;
        std::vector<double> own;
        std::vector<double> all;
        for (const bench::RunCost& cost : runs) {
            wall.push_back(cost.wall);
            own.push_back(cost.own_cpu());
            all.push_back(cost.all_cpu);
        }
        return Median{bench::median(wall), bench::median(own), bench::median(all)};
    };
    std::vector<Figures> figures(n);
    for (std::size_t b = 0; b < n; ++b) {
        std::vector<double> cpu;
        std::vector<double> wall;
        std::vector<double> ratio;
        for (std::size_t r = 0; r < plain_runs[b].size(); ++r) {
            const bench::RunCost& without = plain_runs[b][r];
            const bench::RunCost& with = post_runs[b][r];
            cpu.push_back(with.own_cpu() - without.own_cpu());
            wall.push_back(with.wall - without.wall);
            ratio.push_back(with.own_cpu() / without.own_cpu());
        }
        figures[b] = {median_of(plain_runs[b]), median_of(post_runs[b]), bench::median(cpu),
                      bench::median(wall), bench::median(ratio)};
    }
    return figures;
}

// The merged packet of one /D /S run of each binary, compared file by file.
bool same_output(const Options& options, const fs::path& packages, const fs::path& work) {
    std::vector<testsupport::FileSet> outputs;
    for (const Binary& binary : options.binaries) {
        bench::run_mgx(binary.path, MGX_BENCH_RUSAGE_SHIM, packages, work, {"/D", "/S", "BENCH.*"});
        outputs.push_back(bench::unzip_files(work / "BENCH.000", work.string() + ".out"));
    }
    fs::remove_all(work.string() + ".out");
    return std::all_of(outputs.begin(), outputs.end(),
                       [&](const testsupport::FileSet& files) { return files == outputs.front(); });
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    const bench::CorpusShape shapes[] = {{8, 50, 20000}, {8, 50, 200000}};
    const fs::path root = fs::temp_directory_path() / "mgx-merge-bench";
    std::printf(
        "merge_bench: whole mgx runs, median of %d; CPU = user + system of the mgx process\n"
        "itself, archivers excluded; /D /S alone and the ratio: medians over the rounds of\n"
        "(run with /D /S) - (run without) and (run with /D /S) / (run without)\n",
        options.runs);
    for (const Binary& binary : options.binaries) {
        std::printf("  %-8s %s\n", binary.label.c_str(), binary.path.c_str());
    }
    for (const bench::TextKind kind : {bench::TextKind::realistic, bench::TextKind::short_texts}) {
        std::vector<double> alone_per_message[2];  // [size][binary]
        for (int s = 0; s < (options.small_only ? 1 : 2); ++s) {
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

            const std::vector<Figures> figures = measure(options, packages, root / "run");
            for (std::size_t b = 0; b < options.binaries.size(); ++b) {
                const Figures& f = figures[b];
                std::printf(
                    "  %-8s wall: /D /S %.3f s, without %.3f s | CPU of mgx: /D /S %.3f s, "
                    "without %.3f s, ratio %.2f (archivers too: %.3f s, %.3f s)\n",
                    options.binaries[b].label.c_str(), f.post.wall, f.plain.wall, f.post.own_cpu,
                    f.plain.own_cpu, f.cpu_ratio, f.post.all_cpu, f.plain.all_cpu);
                std::printf(
                    "  %-8s /D /S alone: CPU %.3f s = %.2f us/msg, %.2f ms/MB (%.0f MB/s); "
                    "wall %.3f s = %.2f us/msg, %.2f ms/MB\n",
                    "", f.alone_cpu, f.alone_cpu / shape.messages * 1e6, f.alone_cpu / mb * 1e3,
                    mb / f.alone_cpu, f.alone_wall, f.alone_wall / shape.messages * 1e6,
                    f.alone_wall / mb * 1e3);
                alone_per_message[s].push_back(f.alone_cpu / shape.messages);
            }
            if (options.binaries.size() > 1) {
                std::printf("  /D /S alone, CPU of mgx: MGX %.1f times as fast as the baseline\n",
                            alone_per_message[s].front() / alone_per_message[s].back());
                const bool same = same_output(options, packages, root / "run");
                std::printf("  merged packets with /D /S: %s\n",
                            same ? "identical" : "DIFFERENT between the binaries");
                if (!same) return 1;
            }
            fs::remove_all(root);
        }
        if (!options.small_only) {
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
