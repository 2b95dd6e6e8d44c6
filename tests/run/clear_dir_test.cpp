#include <gtest/gtest.h>

#include <filesystem>

#include "run/work_dirs.h"
#include "support/test_dir.h"

namespace {

namespace fs = std::filesystem;

class ClearDir : public testsupport::InTestDir {};

TEST_F(ClearDir, DeletesFilesAndLinksButNeverWhatTheyPointAt) {
    fs::create_directory("work");
    fs::create_directory("outside");
    dir_.write("outside/keep", "mail");
    dir_.write("work/MYBBS.DAT", "x");
    dir_.write("work/readonly", "x");
    fs::permissions("work/readonly", fs::perms::owner_read);
    fs::create_symlink("../outside/keep", "work/MYBBS.INF");
    fs::create_symlink("../outside", "work/dirlink");
    fs::create_directory("work/sub");
    run::clear_dir("work");
    EXPECT_EQ(std::distance(fs::directory_iterator("work"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_directory("work/sub"));
    EXPECT_TRUE(fs::exists("outside/keep"));
}

TEST_F(ClearDir, DoesNothingThroughALinkOrAFile) {
    fs::create_directory("outside");
    dir_.write("outside/keep", "mail");
    fs::create_symlink("outside", "work");
    run::clear_dir("work");
    EXPECT_TRUE(fs::exists("outside/keep"));
    dir_.write("plain", "x");
    run::clear_dir("plain");
    EXPECT_TRUE(fs::exists("plain"));
}

}  // namespace
