// mgx run under the fault shim (fault_shim.c): the faults to inject, and what
// the shim reported of the run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/mgx_runner.h"

namespace faults {

// One call to fail.
struct Fault {
    std::string op;  // empty: none
    long at = 0;     // k, from 1
    int error = 0;
};

struct Injection {
    std::string op;  // empty: only count
    long at = 0;
    int error = 0;
    bool short_write = false;  // also: a kernel copy of half the bytes
    int signal = 0;
    bool trace = false;           // report every call
    bool copies_nothing = false;  // a kernel copy that gives 0
    Fault second;                 // a second call failed in the same run
};

struct Report {
    long pid = 0;
    std::map<std::string, long> counts;
    std::map<std::string, std::vector<std::string>> calls;  // with `trace`: what each call was on
    std::vector<std::string> fired;                         // "<op> <k> <what>"
};

// Runs mgx with `args` in `dir` under the shim, answering the /F question
// with yes, and fills `report`; the paths it names are taken relative to
// the run directory, so that runs in different directories report alike.
testsupport::RunResult run_injected(const testsupport::MgxTestDir& dir, const Injection& injection,
                                    const std::vector<std::string>& args, Report& report);

}  // namespace faults
