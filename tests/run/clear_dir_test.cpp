/*
 * Empties a directory with clear_dir and checks what is left, then passes names that are no real
 * directory and checks how the run ends. Links lead out of the emptied directory, so a deletion
 * that followed one would show as a lost outside/keep.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "run/work_dirs.h"
#include "support/run_end.h"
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
    // Unlinking needs write permission on the directory, not on the file, so a read-only file has
    // to go too.
    fs::permissions("work/readonly", fs::perms::owner_read);
    fs::create_symlink("../outside/keep", "work/MYBBS.INF");
    fs::create_symlink("../outside", "work/dirlink");
    fs::create_directory("work/sub");
    run::clear_dir("work");
    // Five entries went in: two files and two links are deleted, and the subdirectory stays, which
    // leaves 1.
    EXPECT_EQ(std::distance(fs::directory_iterator("work"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_directory("work/sub"));
    EXPECT_TRUE(fs::exists("outside/keep"));
}

// What is not a real directory is never emptied: the run ends, naming it.
TEST_F(ClearDir, EndsTheRunAtALinkAFileOrNothing) {
    fs::create_directory("outside");
    dir_.write("outside/keep", "mail");
    fs::create_symlink("outside", "work");
    dir_.write("plain", "x");
    struct Case {
        const char* name;
        int status;
        const char* detail;
    };
    const Case cases[] = {{"work", 241, "work: exists and is not a directory\n"},
                          {"plain", 241, "plain: exists and is not a directory\n"},
                          {"absent", 242, "absent: No such file or directory\n"}};
    for (const Case& c : cases) {
        const std::optional<run::RunEnd> end =
            testsupport::run_end_of([&] { run::clear_dir(c.name); });
        // The lines below dereference the optional, so a call that returned without ending the run
        // must stop the test here.
        ASSERT_TRUE(end.has_value()) << c.name;
        EXPECT_EQ(run::status_code(*end), c.status) << c.name;
        EXPECT_EQ(end->detail, c.detail);
    }
    EXPECT_TRUE(fs::exists("outside/keep"));
    EXPECT_TRUE(fs::exists("plain"));
}

}  // namespace
