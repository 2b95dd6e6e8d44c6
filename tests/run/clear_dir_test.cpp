#include <gtest/gtest.h>

#include <filesystem>

#include "run/work_dirs.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST_F(ScratchDir, ClearDirDeletesFilesAndLinksButNeverWhatTheyPointAt) {
    fs::create_directory("work");
    fs::create_directory("outside");
    write("outside/keep", "mail");
    write("work/MYBBS.DAT", "x");
    write("work/readonly", "x");
    fs::permissions("work/readonly", fs::perms::owner_read);
    fs::create_symlink("../outside/keep", "work/MYBBS.INF");
    fs::create_symlink("../outside", "work/dirlink");
    fs::create_directory("work/sub");
    run::clear_dir("work");
    EXPECT_EQ(std::distance(fs::directory_iterator("work"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_directory("work/sub"));
    EXPECT_TRUE(fs::exists("outside/keep"));
}

TEST_F(ScratchDir, ClearDirDoesNothingThroughALinkOrAFile) {
    fs::create_directory("outside");
    write("outside/keep", "mail");
    fs::create_symlink("outside", "work");
    run::clear_dir("work");
    EXPECT_TRUE(fs::exists("outside/keep"));
    write("plain", "x");
    run::clear_dir("plain");
    EXPECT_TRUE(fs::exists("plain"));
}

}  // namespace
