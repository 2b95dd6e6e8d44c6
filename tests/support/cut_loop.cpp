/*
 * Calls a function once for each cut and tallies the outcomes. outcome_of turns a run that ends
 * into a status code by way of run_end_of, and run_cut_loop counts each outcome before checking
 * it, so a failed cut is in the summary too.
 */
#include "support/cut_loop.h"

#include <gtest/gtest.h>

#include "run/status.h"
#include "support/run_end.h"

namespace testsupport {

namespace {

// The outcome of one cut, or the status its run ended with.
std::string outcome_of(const std::function<std::string(std::size_t)>& cut, std::size_t i,
                       int& code) {
    std::string outcome;
    const std::optional<run::RunEnd> end = run_end_of([&] { outcome = cut(i); });
    // -1 marks a cut that returned normally, which the range check in run_cut_loop leaves alone.
    code = end ? run::status_code(*end) : -1;
    return end ? "ended " + std::to_string(code) : outcome;
}

}  // namespace

std::string CutOutcomes::summary(const std::string& what) const {
    std::string text = what + ": " + std::to_string(cuts) + " cuts";
    // The map is sorted by name, so "ended 243" comes before "fine".
    for (const auto& [outcome, n] : count) text += ", " + std::to_string(n) + " " + outcome;
    return text;
}

CutOutcomes run_cut_loop(std::size_t count, const std::function<std::string(std::size_t)>& cut,
                         const std::function<std::string(std::size_t)>& describe) {
    CutOutcomes outcomes;
    for (std::size_t i = 0; i < count; ++i) {
        int code = -1;
        const std::string outcome = outcome_of(cut, i, code);
        ++outcomes.cuts;
        ++outcomes.count[outcome];
        // The tally keeps the '!' in the name; only the failure message drops it.
        if (!outcome.empty() && outcome[0] == '!') {
            ADD_FAILURE() << describe(i) << ": " << outcome.substr(1);
        }
        // A run that ends with 243 passes, while 0 fails just as 1 does.
        if (code != -1 && (code < 240 || code > 248)) {
            ADD_FAILURE() << describe(i) << ": ended with " << code;
        }
    }
    return outcomes;
}

}  // namespace testsupport
