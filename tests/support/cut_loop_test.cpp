// The cut loop itself: it goes on after a cut that ends the child with one of
// the program's exit codes, and fails on any other end and on a failed cut.
#include "support/cut_loop.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_dir.h"

namespace testsupport {
namespace {

class CutLoop : public InTestDir {
  protected:
    CutOutcomes loop(const std::function<std::string(std::size_t)>& cut) {
        return run_cut_loop(
            6, [] {}, cut, [](std::size_t i) { return "cut " + std::to_string(i); },
            (dir_.root() / "child.err").string());
    }
};

TEST_F(CutLoop, GoesOnAfterACutThatEndsTheChildWithAProgramCode) {
    const CutOutcomes outcomes = loop([](std::size_t i) -> std::string {
        if (i == 2) std::exit(245);
        if (i == 4) std::exit(243);
        return "fine";
    });
    EXPECT_EQ(outcomes.cuts, 6u);
    EXPECT_EQ(outcomes.count, (std::map<std::string, std::size_t>{
                                  {"fine", 4}, {"ended 243", 1}, {"ended 245", 1}}));
    EXPECT_EQ(outcomes.summary("x"), "x: 6 cuts, 1 ended 243, 1 ended 245, 4 fine");
}

TEST_F(CutLoop, FailsOnAFailedCutAndOnAnyOtherEnd) {
    EXPECT_NONFATAL_FAILURE(loop([](std::size_t i) { return i == 3 ? "!wrong" : "fine"; }),
                            "cut 3: wrong");
    EXPECT_NONFATAL_FAILURE(loop([](std::size_t i) -> std::string {
                                if (i == 1) std::exit(1);
                                return "fine";
                            }),
                            "cut 1: ended with 1");
    EXPECT_NONFATAL_FAILURE(loop([](std::size_t i) -> std::string {
                                if (i == 5) std::_Exit(0);
                                return "fine";
                            }),
                            "cut 5: ended with 0");
}

}  // namespace
}  // namespace testsupport
