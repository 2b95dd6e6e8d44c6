#include "support/packet_steps.h"

#include <gtest/gtest.h>

#include <chrono>

#include "package_loop.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace testsupport {

namespace fs = std::filesystem;

void PacketSteps::SetUp() {
    fs::create_directory(run::k_source_dir);
    fs::create_directory(run::k_dest_dir);
    run::g_run.packet_id = "MYBBS";
    // The table is reserved at start-up by the run sequence, which these tests skip.
    run::g_run.area_index_table.reserve(65516);
}

void PacketSteps::restart() {
    run::reset_run_state();
    for (const char* dir : {run::k_source_dir, run::k_dest_dir}) {
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
    merged_.clear();
    SetUp();
}

packages::UnpackedPackage PacketSteps::unpack(const FileSet& files, fs::file_time_type inf_time) {
    for (const auto& entry : fs::directory_iterator(run::k_source_dir))
        fs::remove_all(entry.path());
    write_files(run::k_source_dir, files);
    const run::PacketFiles found = run::find_packet_files(run::k_source_dir, run::g_run.packet_id);
    if (fs::exists(found.inf)) fs::last_write_time(found.inf, inf_time);
    return {"MYBBS.PKG", run::PackerKind::zip, found};
}

void PacketSteps::merge(const FileSet& files, fs::file_time_type inf_time) {
    merged_.push_back(
        {files,
         std::chrono::duration_cast<std::chrono::seconds>(inf_time - stamp_time(0)).count()});
    mgx::merge_package(unpack(files, inf_time));
}

void PacketSteps::assemble() { mgx::assemble_packet(); }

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
    const run::Switches& switches = run::g_run.switches;
    const MergedPacket model =
        merge_model(merged_, {switches.X != 0, switches.N != 0, switches.A}, run::g_run.packet_id);
    ASSERT_EQ(model.exit_code, 0);
    const FileSet expected = model.files(run::g_run.packet_id);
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
    run::g_run.console_last_output.clear();
    ::testing::internal::CaptureStdout();
    step();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace testsupport
