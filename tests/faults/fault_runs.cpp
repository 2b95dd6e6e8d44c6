/*
 * Runs mgx with the preloaded shim and turns its text report into a Report. run_injected passes
 * the faults to the shim as environment variables, which add_fault names, and after the run
 * read_report parses the lines the shim appended to a file under the test directory. That file is
 * the only way results come back from the shim.
 */
#include "fault_runs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace faults {

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives no lines, so the Report keeps its defaults: pid 0 and empty
// containers.
Report read_report(const fs::path& path, const std::string& work) {
    Report report;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "pid") {
            words >> report.pid;
        } else if (kind == "count") {
            std::string op;
            long n = 0;
            words >> op >> n;
            report.counts[op] = n;
        } else if (kind == "fired") {
            // Drops "fired " (six characters), so "fired write 3 /t/a" is kept as "write 3 /t/a".
            report.fired.push_back(line.substr(6));
        } else if (kind == "call") {
            std::string op;
            long k = 0;
            words >> op >> k;
            std::string what;
            std::getline(words, what);
            // getline takes the rest whole, since a path may hold spaces, but leaves the
            // separating space in front.
            if (!what.empty()) what.erase(0, 1);
            // The slash belongs to the prefix: with work "/t/w", "/t/w/a" becomes "a" while
            // "/t/wx" stays whole.
            if (what.rfind(work + "/", 0) == 0) what.erase(0, work.size() + 1);
            if (what == work) what = ".";
            report.calls[op].push_back(what);
        }
    }
    return report;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

void add_fault(Environment& env, const Fault& fault, const std::string& suffix) {
    env.push_back({"MGX_FAULT_OP" + suffix, fault.op});
    env.push_back({"MGX_FAULT_AT" + suffix, std::to_string(fault.at)});
    env.push_back({"MGX_FAULT_ERRNO" + suffix, std::to_string(fault.error)});
}

}  // namespace

testsupport::RunResult run_injected(const testsupport::MgxTestDir& dir, const Injection& injection,
                                    const std::vector<std::string>& args, Report& report) {
    // The shim appends, so a second run in the same directory would add its calls and fired lines
    // to the first's.
    const fs::path report_file = dir.root() / "fault-report";
    testsupport::RunOptions options;
    options.input = testsupport::to_bytes("y");
    options.env = {{"LD_PRELOAD", MGX_FAULT_SHIM},
                   {"MGX_FAULT_TARGET", testsupport::mgx_binary()},
                   {"MGX_FAULT_REPORT", report_file.string()}};
    // Without an operation the shim only counts, so mode and signal are left unset too.
    if (!injection.op.empty()) {
        add_fault(options.env, {injection.op, injection.at, injection.error}, "");
        if (injection.short_write) options.env.push_back({"MGX_FAULT_MODE", "short"});
        if (injection.copies_nothing) options.env.push_back({"MGX_FAULT_MODE", "none"});
        if (injection.signal != 0) {
            options.env.push_back({"MGX_FAULT_SIGNAL", std::to_string(injection.signal)});
        }
    }
    if (!injection.second.op.empty()) add_fault(options.env, injection.second, "2");
    if (injection.trace) options.env.push_back({"MGX_FAULT_TRACE", "1"});
    // The shim comes first in the list of libraries, ahead of the sanitizer
    // runtime; it finds the runtime's interceptors as the next definitions, so
    // every call is still checked. Leak checking, which stops the process at
    // its end, is left to the other end-to-end tests: here it would take most
    // of the sweep's time.
    if (MGX_SANITIZED)
        options.env.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"});
    const testsupport::RunResult run = dir.run_mgx(args, options);
    // Read only after the run, because the counts are written at exit; a process killed by a
    // signal leaves none.
    report = read_report(report_file, dir.work().string());
    return run;
}

}  // namespace faults
