// The temporary directory every test that makes files owns.
#include "support/test_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "run/console.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(TestDirectory, IsFreshAndGoneAfterwardsEvenBelowAnUnreadableDirectory) {
    fs::path root;
    {
        const TestDir dir;
        // A copy, since root() returns a reference into an object that is gone by the last check.
        root = dir.root();
        EXPECT_TRUE(fs::is_directory(root));
        EXPECT_TRUE(fs::is_empty(root));
        // Creates the parent directories as well, so there is a filled tree below the one about to
        // lose its permissions.
        dir.write("locked/inner/file", "x");
        ::chmod((root / "locked").c_str(), 0);
        // Made while the first still exists, so the two names have to differ.
        const TestDir other;
        EXPECT_NE(other.root(), root);
    }
    EXPECT_FALSE(fs::exists(root));
}

TEST(TestDirectory, EnteredItIsTheCurrentDirectoryWithAFreshConsole) {
    const fs::path before = fs::current_path();
    // A progress line the console remembers would hide the same line later.
    run::show_progress_lines(true);
    ::testing::internal::CaptureStdout();
    run::print_progress("7%\r");
    ::testing::internal::GetCapturedStdout();
    fs::path root;
    {
        const TestDir dir(TestDir::Enter::yes);
        root = dir.root();
        EXPECT_EQ(fs::current_path(), root);
        ::testing::internal::CaptureStdout();
        // The same text as before entering: it appears only if the constructor made the console
        // forget the earlier line.
        run::print_progress("7%\r");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "7%\r");
        dir.write("a/b.txt", "text");
        EXPECT_EQ(dir.read_text("a/b.txt"), "text");
        // A relative name, found only because the current directory is the root.
        EXPECT_TRUE(fs::exists("a/b.txt"));
    }
    // The scope has closed, so these two checks see what the destructor did.
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace testsupport
