// A fresh temporary directory per test, and mgx run inside it.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archive_kind.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace testsupport {

// The mgx binary this build made.
std::string mgx_binary();

// Options that interrupt the program once text has appeared on its output.
RunOptions interrupt_when(std::string text, int signal = SIGINT, bool whole_group = false);

// <TMPDIR or /tmp>/mgx-test-XXXXXX holding work/ (where programs run), bin/ (fake programs)
// and home/ (HOME). Removed on destruction unless MGX_KEEP_TEST_DIRS is set.
class MgxTestDir {
public:
    MgxTestDir();
    ~MgxTestDir();
    MgxTestDir(const MgxTestDir&) = delete;
    MgxTestDir& operator=(const MgxTestDir&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path work() const { return root_ / "work"; }
    std::filesystem::path bin() const { return root_ / "bin"; }
    std::filesystem::path home() const { return root_ / "home"; }

    // name is relative to work/.
    std::filesystem::path put_file(const std::string& name, std::span<const std::uint8_t> bytes) const;
    void put_files(const FileSet& files) const;
    // Packs files with the real archiver for kind into work/name.
    std::filesystem::path put_package(ArchiveKind kind, const std::string& name,
                                      const FileSet& files) const;

    // A "#!/bin/sh" script bin/name with body, mode 755.
    std::filesystem::path make_fake_program(const std::string& name, const std::string& body) const;
    // bin/ first, then the default PATH.
    std::string path_with_fakes() const;

    // Makes root, work, bin and home writable by everyone, for a run as nobody.
    void open_to_everyone() const;

    // Runs program in work/ with HOME set to home/ unless options say otherwise.
    RunResult run(const std::string& program, const std::vector<std::string>& args,
                  RunOptions options = {}) const;
    RunResult run_mgx(const std::vector<std::string>& args, RunOptions options = {}) const;

private:
    std::filesystem::path root_;
};

// A fixture that gives each test its own MgxTestDir.
class MgxTest : public ::testing::Test {
protected:
    MgxTestDir dir_;
};

}  // namespace testsupport
