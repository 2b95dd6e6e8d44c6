// The real mgx binary run in a test's own directory.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_kind.h"
#include "support/files.h"
#include "support/merge_model.h"
#include "support/program_runner.h"
#include "support/run_text.h"
#include "support/test_dir.h"

namespace testsupport {

// The mgx binary this build made.
std::string mgx_binary();

// Options that interrupt the program once text has appeared on its output.
RunOptions interrupt_when(std::string text, int signal = SIGINT, bool whole_group = false);

// A TestDir holding work/ (where programs run), bin/ (fake programs) and
// home/ (HOME).
class MgxTestDir : public TestDir {
  public:
    MgxTestDir();

    std::filesystem::path work() const { return root() / "work"; }
    std::filesystem::path bin() const { return root() / "bin"; }
    std::filesystem::path home() const { return root() / "home"; }

    // name is relative to work/.
    std::filesystem::path put_file(const std::string& name,
                                   std::span<const std::uint8_t> bytes) const;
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
};

// A fixture that gives each test its own MgxTestDir. Each end-to-end file
// derives its own suite from it, naming the archivers its tests need.
class MgxTest : public ::testing::Test {
  protected:
    MgxTestDir dir_;
};

// Packs files as put_package does into work/name, with every member last
// changed at stamp_time(inf_stamp), which becomes the stamp of the INF
// (a RAR package is made by hand and keeps its fixed 1997 stamp).
std::filesystem::path put_stamped_package(const MgxTestDir& dir, ArchiveKind kind,
                                          const std::string& name, const FileSet& files,
                                          long long inf_stamp);

// Packs packet i as <id>.SU<i+1> with INF stamp inf_stamps[i], the package files
// getting ascending times so that they are merged in the order given.
void put_packages(const MgxTestDir& dir, const std::vector<FileSet>& packets,
                  const std::vector<int>& inf_stamps, ArchiveKind kind = ArchiveKind::zip,
                  const std::string& id = "MYBBS");

// Every file of the merged package, unpacked with the real reader for kind;
// with `upper_case` the names in capitals.
FileSet read_merged_package(const MgxTestDir& dir, ArchiveKind kind,
                            const std::string& name = "MYBBS.000", bool upper_case = false);

// A run's console or log as a golden transcript holds it: normalised(), every
// request figure <r>, the binary's path <mgx> and the run's HOME <home>.
std::string as_transcript(const std::string& text, const MgxTestDir& dir);

// One package of a run: its kind, its packet files and the stamp of its INF
// (seconds as stamp_time counts them).
struct RunPackage {
    ArchiveKind kind = ArchiveKind::zip;
    FileSet files;
    long long inf_stamp = 0;
};

// A run of mgx on packages, and the merged package's files by upper-case name.
struct MergeRun {
    RunResult run;
    FileSet merged;
};

// Packs each package with its INF stamp as MYBBS.P<n>, numbered backwards so
// that neither name nor creation order gives the merge order, with package
// times ascending in the order listed; runs mgx with the switches and
// 'MYBBS.*'; and unpacks MYBBS.000 with the reader of the last package's kind
// (ZIP after RAR, which this machine cannot pack). The run must end with 0.
MergeRun run_on_packages(const MgxTestDir& dir, const std::vector<RunPackage>& packages,
                         std::vector<std::string> switches, RunOptions options = {});

// The packages as the model of the merge takes them; a RAR package's INF has
// the fixed 1997 stamp of hand-made archives.
std::vector<ModelPackage> model_packages(const std::vector<RunPackage>& packages);

}  // namespace testsupport
