// A good file cut at every length, and the code that reads it must still
// behave (ninja's "Truncated" test of its deps log). All cuts run in this
// process, one after another: a cut whose run ends must end it with one of the
// program's own statuses for a damaged input (240 to 248), and the loop goes
// on with the next cut. A crash or a sanitizer report ends the test.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace testsupport {

struct CutOutcomes {
    std::size_t cuts = 0;
    // Outcome name to the number of cuts that had it; "ended <code>" for a cut
    // whose run ended.
    std::map<std::string, std::size_t> count;
    // "<what>: 12 cuts, 10 merged, 2 skipped", for the test's output.
    std::string summary(const std::string& what) const;
};

// Runs cut(0) to cut(count - 1). cut(i) gives the name of its outcome; a name
// starting with '!' fails the loop (the rest of the name says why), and so does
// a run that ends with any other status than 240 to 248. `describe(i)` names
// cut i in failure messages.
CutOutcomes run_cut_loop(std::size_t count, const std::function<std::string(std::size_t)>& cut,
                         const std::function<std::string(std::size_t)>& describe);

}  // namespace testsupport
