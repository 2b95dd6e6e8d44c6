// What the benchmarks share: files, packages, timing, and whole mgx runs
// with the CPU time of the mgx process itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/packet_builder.h"

namespace bench {

namespace fs = std::filesystem;

void write_files(const fs::path& dir, const testsupport::FileSet& files);
std::vector<std::uint8_t> read_file(const fs::path& path);

// Packs the files of one packet into the ZIP `archive`, stored, so that
// unpacking costs little beside the merge.
void zip_packet(const testsupport::FileSet& files, const fs::path& archive);

double median(std::vector<double> values);

// Seconds since construction, on the steady clock.
class Stopwatch {
  public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Sends standard output (MGX's progress lines) to /dev/null while it lives.
class QuietStdout {
  public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_;
};

// What one whole mgx run cost.
struct RunCost {
    double wall = 0;      // seconds, from start to end of the mgx process
    double own_user = 0;  // CPU seconds of the mgx process itself, without the archivers
    double own_system = 0;
    double all_cpu = 0;  // CPU seconds of mgx and the archivers it ran (wait4)
    double own_cpu() const { return own_user + own_system; }
};

// Runs `binary` with `args` once in `work`, made afresh with a copy of the
// regular files of `packages` that keeps their modification times (the order
// in which mgx merges them). The CPU time of mgx itself comes from
// getrusage(RUSAGE_SELF) inside it, written at its exit by `rusage_shim`, a
// library loaded with LD_PRELOAD (see rusage_shim.cpp). A run that does not
// end with 0 stops the benchmark.
RunCost run_mgx(const std::string& binary, const std::string& rusage_shim, const fs::path& packages,
                const fs::path& work, const std::vector<std::string>& args);

// What the archivers alone cost on the packages of `packages` (ZIP, packet ID
// BENCH): in `work`, made afresh with copies of them, the very commands mgx
// runs on them (each unpack, the pack of the merged packet, its test and its
// listing), with `cat` of each kind of packet file, in merge order, in place
// of the merge. Gives the wall seconds from the first unpack to the listing.
double run_reference(const fs::path& packages, const fs::path& work);

// Unpacks the ZIP `archive` into `dir` (made afresh) and gives its files.
testsupport::FileSet unzip_files(const fs::path& archive, const fs::path& dir);

}  // namespace bench
