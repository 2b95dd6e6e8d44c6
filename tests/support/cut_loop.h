// A good file cut at every length, and the code that reads it must still
// behave (ninja's "Truncated" test of its deps log). The program's steps end
// the run through exit() when they fail, so the cuts run in a child process,
// one after another: a cut that ends the child must end it with one of the
// program's own exit codes (240 to 248), and the next child goes on from the
// cut after it. A crash or a sanitizer report ends the child otherwise and
// fails the loop, with what the child wrote to standard error.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace testsupport {

struct CutOutcomes {
    std::size_t cuts = 0;
    // Outcome name to the number of cuts that had it; "ended <code>" for a cut
    // that ended the child.
    std::map<std::string, std::size_t> count;
    // "<what>: 12 cuts, 10 merged, 2 skipped", for the test's output.
    std::string summary(const std::string& what) const;
};

// Runs cut(0) to cut(count - 1), each in a child process, where `setup` runs
// first (with standard output and error already sent to /dev/null and to
// `error_file`). cut(i) gives the name of its outcome; a name starting with '!'
// fails the loop (the rest of the name says why). `describe(i)` names cut i in
// failure messages.
CutOutcomes run_cut_loop(std::size_t count, const std::function<void()>& setup,
                         const std::function<std::string(std::size_t)>& cut,
                         const std::function<std::string(std::size_t)>& describe,
                         const std::string& error_file);

}  // namespace testsupport
