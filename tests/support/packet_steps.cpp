/*
 * Runs the program's own package loop and assembly on packages laid out as files, and checks the
 * outcome against a model of the merge. Each merge appends its package to merged_ and hands the
 * same package to mgx::merge_packages through a PackageSource whose unpack step writes the files
 * into the source work directory. merging_ carries the merge from one package to the next until
 * assemble writes the index files. Only then can expect_model_agrees compare the destination
 * directory with the model, which gets the packages in merged_ and the switches in options_.
 */
#include "support/packet_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "run/console.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/work_dirs.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Whole seconds after stamp_time(0); a fraction is cut off, so 2.7 seconds after it gives 2.
// laid_out_packages turns the number back into a file time through stamp_time.
long long seconds_of(fs::file_time_type inf_time) {
    return std::chrono::duration_cast<std::chrono::seconds>(inf_time - stamp_time(0)).count();
}

}  // namespace

mgx::PackageSource laid_out_packages(const std::vector<ModelPackage>& packages,
                                     const std::string& packet_id) {
    mgx::PackageSource source;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        // The index travels in the inode field, where unpack reads it back to find the package.
        // Names count from 1, so index 0 is MYBBS.P1.
        source.files.push_back({packet_id + ".P" + std::to_string(i + 1), "", 0, i});
    }
    // The unpack function outlives this call, so it shares ownership of a copy of the packages
    // instead of referring to the argument.
    auto laid = std::make_shared<std::vector<ModelPackage>>(packages);
    source.unpack = [laid, packet_id](const platform::FoundFile& found, std::uint64_t) {
        const ModelPackage& package = laid->at(static_cast<std::size_t>(found.inode));
        run::clear_dir(run::k_source_dir);
        write_files(run::k_source_dir, package.files);
        const run::PacketFiles files = run::find_packet_files(run::k_source_dir, packet_id);
        // A package may come without an INF, and setting the time of a missing file would throw.
        if (fs::exists(files.inf)) fs::last_write_time(files.inf, stamp_time(package.inf_stamp));
        return packages::take_unpacked_packet(found.name, run::PackerKind::zip, packet_id);
    };
    return source;
}

void PacketSteps::SetUp() {
    fs::create_directory(run::k_source_dir);
    fs::create_directory(run::k_dest_dir);
    options_.packet_id = "MYBBS";
    merging_ = merge::start_merging();
    merging_.merged = run::merged_packet_files(options_.packet_id);
}

void PacketSteps::restart() {
    options_ = run::Options{};
    seen_ = run::PackagesSeen{};
    for (const char* dir : {run::k_source_dir, run::k_dest_dir}) {
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
    merged_.clear();
    // SetUp creates the directories again, which is no error for ones that already exist.
    SetUp();
}

packages::UnpackedPackage PacketSteps::unpack(const FileSet& files, fs::file_time_type inf_time) {
    for (const auto& entry : fs::directory_iterator(run::k_source_dir))
        fs::remove_all(entry.path());
    write_files(run::k_source_dir, files);
    const run::PacketFiles found = run::find_packet_files(run::k_source_dir, options_.packet_id);
    if (fs::exists(found.inf)) fs::last_write_time(found.inf, inf_time);
    // The package name is fixed, whatever packet ID the options hold.
    return {"MYBBS.PKG", run::PackerKind::zip, found};
}

void PacketSteps::merge(const FileSet& files, fs::file_time_type inf_time,
                        const std::function<void()>& then) {
    merged_.push_back({files, seconds_of(inf_time)});
    mgx::PackageSource source = laid_out_packages({merged_.back()}, options_.packet_id);
    if (then) {
        // The capture copies the old unpack function before the assignment replaces it, so lay
        // does not call itself.
        source.unpack = [lay = source.unpack, then](const platform::FoundFile& found,
                                                    std::uint64_t bases) {
            packages::UnpackOutcome outcome = lay(found, bases);
            then();
            return outcome;
        };
    }
    seen_ = mgx::merge_packages(options_, source, merging_);
}

void PacketSteps::assemble() { mgx::assemble_packet(options_, merging_); }

fs::path PacketSteps::source(const std::string& ext) {
    return fs::path(run::k_source_dir) / ("MYBBS." + ext);
}

fs::path PacketSteps::dest(const std::string& ext) {
    return fs::path(run::k_dest_dir) / ("MYBBS." + ext);
}

fs::path PacketSteps::intermediate(const std::string& ext) {
    return fs::path(run::k_dest_dir) / ("$$_T_$$." + ext);
}

std::string PacketSteps::log_text() {
    return fs::exists(run::k_log_file) ? to_string(read_file(run::k_log_file)) : std::string();
}

void PacketSteps::expect_model_agrees() const {
    const run::Switches& switches = options_.switches;
    const MergedPacket model =
        merge_model(merged_, {switches.X != 0, switches.N != 0, switches.A}, options_.packet_id);
    ASSERT_EQ(model.exit_code, 0);
    const FileSet expected = model.files(options_.packet_id);
    // The comparison runs both ways: first each file of the model must be there with the same
    // bytes, then nothing else may be there except $$_T_$$ intermediates.
    for (const auto& [name, bytes] : expected) {
        EXPECT_EQ(read_file(fs::path(run::k_dest_dir) / name), bytes)
            << name << " as the model has it";
    }
    for (const std::string& name : list_tree(run::k_dest_dir)) {
        EXPECT_TRUE(expected.contains(name) || name.rfind("$$_T_$$.", 0) == 0)
            << name << " is not in the model";
    }
}

std::string console_of(const std::function<void()>& step) {
    run::forget_progress_line();
    ::testing::internal::CaptureStdout();
    step();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace testsupport
