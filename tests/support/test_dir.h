// The one owner of a test's files: a fresh temporary directory, made when the
// test starts and removed when it ends. A unit test that calls the program's
// steps also works inside it, with a fresh console, since every step reads and
// writes files named relative to the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "support/bytes.h"
#include "support/files.h"

namespace testsupport {

class TestDir {
  public:
    // Whether the directory becomes the current directory for its lifetime.
    enum class Enter { no, yes };

    // <TMPDIR or /tmp>/mgx-test-XXXXXX. With Enter::yes the current directory
    // moves there, the console forgets what an earlier test showed and the
    // log is opened afresh there.
    explicit TestDir(Enter enter = Enter::no);
    // Restores the current directory and removes the tree, also below
    // directories a test made unreadable; MGX_KEEP_TEST_DIRS keeps it.
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes a file below the root (a relative name), making its directories.
    std::filesystem::path write(const std::string& name, std::span<const std::uint8_t> bytes) const;
    std::filesystem::path write(const std::string& name, std::string_view text) const;
    // The whole file below the root; fails the test when it cannot be read.
    Bytes read(const std::string& name) const;
    std::string read_text(const std::string& name) const;

  private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// A unit test that works inside its own TestDir (entered, console fresh).
class InTestDir : public ::testing::Test {
  protected:
    TestDir dir_{TestDir::Enter::yes};
};

}  // namespace testsupport
