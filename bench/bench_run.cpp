/*
 * Runs the programs that the benchmarks measure and prepares the files they work on. Both timed
 * runs start from fresh copies of the packages: one does the merge with unzip, cat and zip as a
 * yardstick, the other starts mgx in a child process and collects its wall and CPU time. The rest
 * writes, packs, unpacks and reads packet files, silences standard output and takes medians.
 * Errors that are checked end the whole process, so a caller gets a result only from steps that
 * passed those checks.
 */
#include "bench_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/child_program.h"

namespace bench {

namespace {
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// Joins the two parts of the time: 2 s and 500000 us give 2.5.
double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}
}  // namespace

void write_files(const fs::path& dir, const testsupport::FileSet& files) {
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // One test covers both opening and writing, since a write to a stream that did not open
        // leaves it failed.
        if (!out) fail("cannot write " + (dir / name).string());
    }
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

void zip_packet(const testsupport::FileSet& files, const fs::path& archive) {
    // The members are laid out in a directory beside the archive, emptied first so that leftovers
    // are not mistaken for members.
    const fs::path dir = archive.string() + ".files";
    fs::remove_all(dir);
    write_files(dir, files);
    // Stores the members uncompressed (-0), without directory names (-j) or extra file attributes
    // (-X).
    std::vector<std::string> args = {"-0", "-q", "-j", "-X", archive.string()};
    for (const auto& entry : files) args.push_back((dir / entry.first).string());
    if (testsupport::run_child_program("zip", args, "", 600, platform::ChildOutput::discard) != 0) {
        fail("zip could not pack " + archive.string());
    }
    fs::remove_all(dir);
}

// Takes its own copy, so the caller's order survives the sort. An even count averages the middle
// two: 1, 2, 3, 10 give 2.5. No values give 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QuietStdout::QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    // Text still in the buffer belongs to the real output, so it must leave before the descriptor
    // is switched.
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
}

QuietStdout::~QuietStdout() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}

namespace {
// Copies the regular files of `packages` into `work`, made afresh, keeping
// their modification times; gives the copies oldest first (mgx's merge order).
std::vector<fs::path> copy_packages(const fs::path& packages, const fs::path& work) {
    fs::remove_all(work);
    fs::create_directories(work);
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(packages)) {
        if (!entry.is_regular_file()) continue;
        const fs::path copy = work / entry.path().filename();
        fs::copy_file(entry.path(), copy);
        // A fresh copy would carry the present time, and the sort below needs the original one.
        fs::last_write_time(copy, fs::last_write_time(entry.path()));
        copies.push_back(copy);
    }
    std::sort(copies.begin(), copies.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return copies;
}

void run_or_fail(const std::string& program, const std::vector<std::string>& args) {
    if (testsupport::run_child_program(program, args, "", 600, platform::ChildOutput::discard) !=
        0) {
        fail(program + " failed in the reference");
    }
}

// `cat` of `files` into `out`.
void cat_into(const std::vector<std::string>& files, const fs::path& out) {
    std::vector<std::string> words = {"cat"};
    words.insert(words.end(), files.begin(), files.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must therefore stay unchanged until the
    // exec.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) fail("cannot fork");
    if (child == 0) {
        // Close-on-exec drops this descriptor in cat, while the duplicate on standard output does
        // not inherit the flag and stays open.
        const int into = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (into < 0 || dup2(into, STDOUT_FILENO) < 0) _exit(127);
        execvp("cat", argv.data());
        // Leaves without running the parent's exit handlers or flushing its copied stdio buffers a
        // second time.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) fail("waitpid failed");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("cat failed in the reference");
}
}  // namespace

// Does the work of a merge with plain tools: unpacks every package, joins the members of the same
// extension, packs the results, then tests and lists the archive. All of these steps count in the
// time returned.
double run_reference(const fs::path& packages, const fs::path& work) {
    const std::vector<fs::path> copies = copy_packages(packages, work);
    const fs::path dest = work / "$$_D_$$.TMP";
    const fs::path packed = work / "$$_P_$$.TMP";
    fs::create_directories(dest);
    // Started only now, so that copying the packages is not timed.
    const Stopwatch clock;
    std::vector<fs::path> unpacked;
    for (std::size_t k = 0; k < copies.size(); ++k) {
        // Numbered in the order of the copies, oldest first, so the last directory is the newest
        // package's.
        unpacked.push_back(work / ("$$_S_$$." + std::to_string(k)));
        run_or_fail("unzip",
                    {"-qq", "-j", "-o", copies[k].string(), "-d", unpacked.back().string()});
    }
    std::vector<std::string> members;
    for (const char* extension : {"DAT", "FTI", "INF", "MIX", "XTI"}) {
        const std::string name = std::string("BENCH.") + extension;
        std::vector<std::string> parts;
        for (const fs::path& dir : unpacked) {
            if (fs::exists(dir / name)) parts.push_back((dir / name).string());
        }
        // The merged INF is one package's, with the areas of all.
        if (std::string(extension) == "INF" && !parts.empty()) parts = {parts.back()};
        // A member that no package holds is left out; cat without file names would read standard
        // input instead.
        if (parts.empty()) continue;
        cat_into(parts, dest / name);
        members.push_back((dest / name).string());
    }
    std::vector<std::string> zip_args = {"-j",  "-9",  "-q", "-X",          "-D",
                                         "-MM", "-nw", "-b", dest.string(), packed.string()};
    zip_args.insert(zip_args.end(), members.begin(), members.end());
    run_or_fail("zip", zip_args);
    run_or_fail("unzip", {"-tqq", packed.string()});
    run_or_fail("unzip", {"-l", packed.string()});
    return clock.seconds();
}

RunCost run_mgx(const std::string& binary, const std::string& rusage_shim, const fs::path& packages,
                const fs::path& work, const std::vector<std::string>& args) {
    // mgx merges the packages oldest first: the copies keep the times of the originals.
    copy_packages(packages, work);
    // Lies beside the work directory, not among the packages. An earlier run's file is removed, so
    // its figures cannot pass for this run's.
    const fs::path usage_file = work.parent_path() / (work.filename().string() + ".rusage");
    fs::remove(usage_file);

    std::vector<std::string> words = {binary};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // putenv keeps the pointer it is given instead of copying, so both strings are named variables
    // that live until the exec.
    const std::string preload = "LD_PRELOAD=" + rusage_shim;
    const std::string target = "MGX_BENCH_RUSAGE_FILE=" + usage_file.string();

    const Stopwatch clock;
    const pid_t child = fork();
    if (child < 0) fail("cannot fork");
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        // The directory changes before the exec, so the paths of the binary, the shim and the
        // usage file should be absolute to mean the same in the child.
        if (null < 0 || chdir(work.c_str()) != 0) _exit(127);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        putenv(const_cast<char*>(preload.c_str()));
        putenv(const_cast<char*>(target.c_str()));
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage all{};
    // wait4 also reports the CPU time of descendants that the child itself waited for, whereas the
    // usage file supplies the figures for own_user and own_system. An interrupted wait is taken up
    // again.
    while (wait4(child, &status, 0, &all) < 0) {
        if (errno != EINTR) fail("wait4 failed");
    }
    RunCost cost;
    cost.wall = clock.seconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(binary + " ended with status " + std::to_string(status) + " in " + work.string());
    }
    cost.all_cpu = seconds_of(all.ru_utime) + seconds_of(all.ru_stime);
    long long user_us = -1;
    long long system_us = -1;
    std::FILE* usage = std::fopen(usage_file.c_str(), "r");
    if (usage == nullptr || std::fscanf(usage, "%lld %lld", &user_us, &system_us) != 2) {
        fail("no CPU time from the preloaded " + rusage_shim);
    }
    std::fclose(usage);
    // The file holds whole microseconds: 1500000 becomes 1.5 s.
    cost.own_user = static_cast<double>(user_us) / 1e6;
    cost.own_system = static_cast<double>(system_us) / 1e6;
    return cost;
}

testsupport::FileSet unzip_files(const fs::path& archive, const fs::path& dir) {
    // Starting from an empty directory keeps the files of an earlier archive out of the set, which
    // is keyed by bare file name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (testsupport::run_child_program("unzip", {"-qq", "-o", archive.string(), "-d", dir.string()},
                                       "", 600, platform::ChildOutput::discard) != 0) {
        fail("unzip could not unpack " + archive.string());
    }
    testsupport::FileSet files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

}  // namespace bench
