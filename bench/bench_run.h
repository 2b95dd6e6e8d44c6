// What the benchmarks share: writing synthetic packet files and timing whole
// mgx runs on copies of a directory of packages.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace bench {

namespace fs = std::filesystem;

inline void put_text(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Packs the packet files BENCH.INF, .MIX, .FTI and .DAT of `files` into the
// ZIP `archive`, stored, so that unpacking costs little beside the merge.
inline void zip_packet(const fs::path& files, const fs::path& archive) {
    std::vector<std::string> args = {"-0", "-q", "-j", "-X", archive.string()};
    for (const char* name : {"BENCH.INF", "BENCH.MIX", "BENCH.FTI", "BENCH.DAT"}) {
        args.push_back((files / name).string());
    }
    platform::run_program("zip", args, "", 600, platform::ChildOutput::discard);
}

// Median wall time of `runs` runs of mgx with `args`, each in a fresh copy of
// the packages in `dir`; a run that does not end normally stops the benchmark.
inline double median_run_seconds(const fs::path& dir, const std::vector<std::string>& args, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const fs::path work = dir / "run";
        fs::remove_all(work);
        fs::create_directories(work);
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file()) fs::copy_file(entry.path(), work / entry.path().filename());
        }
        const auto start = std::chrono::steady_clock::now();
        const int status = platform::run_program(MGX_BINARY, args, work.string(), 3600,
                                                 platform::ChildOutput::discard);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            std::fprintf(stderr, "mgx ended with %d\n", status);
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace bench
