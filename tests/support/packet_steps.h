// The fixture of unit tests that run the steps which read and write packet
// files: both work directories inside the test's own directory, packet ID
// MYBBS, and packages laid into the source work directory as an archiver would
// leave them, then merged by the program's own package loop and assembly.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "merge/merge_state.h"
#include "package_loop.h"
#include "packages/unpack.h"
#include "run/options.h"
#include "run/run_state.h"
#include "support/files.h"
#include "support/merge_model.h"
#include "support/test_dir.h"

namespace testsupport {

// The packages laid one after another into the source work directory, as
// their archiver would leave them, each with its INF last changed at its
// stamp; found as MYBBS.P1, MYBBS.P2, ... and taken as ZIP packages.
mgx::PackageSource laid_out_packages(const std::vector<ModelPackage>& packages,
                                     const std::string& packet_id = "MYBBS");

class PacketSteps : public InTestDir {
  protected:
    void SetUp() override;

    // Starts again from fresh options, a fresh merge record and empty work
    // directories, for tables of cases that each need a run of their own.
    void restart();

    // Empties the source work directory and lays the files there, the INF
    // last changed at `inf_time`; gives the package as the unpacking gives it.
    packages::UnpackedPackage unpack(const FileSet& files,
                                     std::filesystem::file_time_type inf_time = stamp_time(0));
    // Lays the package out and merges it with the program's package loop
    // (mgx::merge_packages), as the next package of the run; `then` is called
    // once the package lies in the source work directory.
    void merge(const FileSet& files, std::filesystem::file_time_type inf_time = stamp_time(0),
               const std::function<void()>& then = {});
    // Writes the merged packet's index files after the last package (mgx::assemble_packet).
    void assemble();

    // <id>.<ext> in the source and destination work directories, and
    // $$_T_$$.<ext> in the destination one.
    static std::filesystem::path source(const std::string& ext);
    static std::filesystem::path dest(const std::string& ext);
    static std::filesystem::path intermediate(const std::string& ext);

    // MGX.LOG as the steps have written it so far.
    static std::string log_text();

    // Checks the assembled packet in the destination work directory against
    // the toolkit's model of the packages merged so far and the switches set.
    void expect_model_agrees() const;

    run::Options options_;
    merge::MergeState merging_;
    run::PackagesSeen seen_;  // of the last merge

  private:
    std::vector<ModelPackage> merged_;
};

// What the console shows while `step` runs. The console's memory of its last
// line is cleared first, so a progress line shown before does not hide the first one.
std::string console_of(const std::function<void()>& step);

}  // namespace testsupport
