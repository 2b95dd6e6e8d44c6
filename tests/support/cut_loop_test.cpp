// The cut loop itself: it goes on after a cut whose run ends with one of the
// program's statuses for damaged input, and fails on any other end and on a
// failed cut.
#include "support/cut_loop.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "run/status.h"

namespace testsupport {
namespace {

CutOutcomes loop(const std::function<std::string(std::size_t)>& cut) {
    return run_cut_loop(6, cut, [](std::size_t i) { return "cut " + std::to_string(i); });
}

TEST(CutLoop, GoesOnAfterACutWhoseRunEndsWithAProgramStatus) {
    const CutOutcomes outcomes = loop([](std::size_t i) -> std::string {
        if (i == 2) run::end_run(run::Status::too_many_areas);
        if (i == 4) run::end_run(run::Status::write_failed);
        return "fine";
    });
    EXPECT_EQ(outcomes.cuts, 6u);
    EXPECT_EQ(outcomes.count, (std::map<std::string, std::size_t>{
                                  {"fine", 4}, {"ended 243", 1}, {"ended 245", 1}}));
    EXPECT_EQ(outcomes.summary("x"), "x: 6 cuts, 1 ended 243, 1 ended 245, 4 fine");
}

TEST(CutLoop, FailsOnAFailedCutAndOnAnyOtherEnd) {
    EXPECT_NONFATAL_FAILURE(loop([](std::size_t i) { return i == 3 ? "!wrong" : "fine"; }),
                            "cut 3: wrong");
    EXPECT_NONFATAL_FAILURE(loop([](std::size_t i) -> std::string {
                                if (i == 1) run::end_run(run::Status::no_file_name);
                                return "fine";
                            }),
                            "cut 1: ended with 1");
    EXPECT_NONFATAL_FAILURE(loop([](std::size_t i) -> std::string {
                                if (i == 5) run::end_run(run::Status::normal);
                                return "fine";
                            }),
                            "cut 5: ended with 0");
}

}  // namespace
}  // namespace testsupport
