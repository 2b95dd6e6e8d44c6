// Each packet file of a package cut at every length, the way a reader of
// record files is tested: the cut package is unpacked, merged and assembled by
// the program's own steps, followed by an intact package, so that what comes
// after a damaged package shows too. Every cut must end in a merged packet
// exactly as the toolkit's model has it (the cut package merged as far as its
// whole records go, or skipped when its INF no longer holds a header) or in
// one of the program's own exit codes (240 to 248); never in a crash or a
// sanitizer report. Each cut runs in a child process, since a step that fails
// ends the run through exit().
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "merge/append.h"
#include "package_loop.h"
#include "packages/unpack.h"
#include "platform/dir_search.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/work_dirs.h"
#include "support/cut_loop.h"
#include "support/merge_model.h"
#include "support/packet_builder.h"
#include "support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::ModelPackage;
using testsupport::ModelSwitches;

constexpr const char* k_cut_dir = "cut";

// The package that is cut: three areas, one of them without mail, a message
// to the user, a reader index of its own.
FileSet package_to_cut() {
    testsupport::Packet packet;
    packet.alias = "Johnny";
    packet.areas = {
        {.number = "1",
         .messages = {testsupport::message_to("John Doe", "To the user\n", 0x05, 0x02),
                      testsupport::message_to("All", "To all\nTwo lines\n", 0x01)}},
        {.number = "2",
         .echotag = "TWO",
         .messages = {testsupport::message_to("johnny", "To the alias\n", 0x04, 0x08)}},
        {.number = "3", .echotag = "EMPTY"},
    };
    return testsupport::build_packet(packet);
}

// One cut: the package with one file cut, merged before an intact package.
std::vector<ModelPackage> cut_packages(const std::string& name, std::size_t length) {
    FileSet cut = package_to_cut();
    cut.at(name).resize(length);
    return {{cut, 0}, {testsupport::build_packet(testsupport::small_packet("MYBBS", 2)), 2}};
}

// Lays the packages into the source work directory one after another and
// merges them with the program's steps, then assembles the merged packet.
void merge_packages(const std::vector<ModelPackage>& packages, const ModelSwitches& switches) {
    run::reset_run_state();
    run::g_run.show_progress = false;
    run::g_run.packet_id = "MYBBS";
    run::g_run.switches.X = switches.reader_index ? 1 : 0;
    run::g_run.switches.A = switches.area;
    merge::reserve_area_index_table();
    int merged = 0;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        run::clear_dir(run::k_source_dir);
        testsupport::write_files(run::k_source_dir, packages[i].files);
        fs::last_write_time(fs::path(run::k_source_dir) / "MYBBS.INF",
                            testsupport::stamp_time(packages[i].inf_stamp));
        const packages::UnpackOutcome unpacked =
            packages::take_unpacked_packet("MYBBS.P" + std::to_string(i + 1), run::PackerKind::zip);
        if (unpacked.package) {
            ++merged;
            mgx::merge_package(*unpacked.package);
        }
    }
    if (merged != 0) mgx::assemble_packet();
}

// The packet files the steps left in the destination work directory.
FileSet merged_files() {
    FileSet files;
    for (const auto& [name, bytes] : testsupport::read_tree(run::k_dest_dir)) {
        if (name.rfind("$$_T_$$.", 0) != 0) files[name] = bytes;
    }
    return files;
}

// The lengths a file is cut to. MIX, XTI and DAT: every length from 0 to
// the whole. INF and FTI, whose records are large: every length within 3 bytes
// of a record boundary (the end of the INF header, of each area record, of
// each FTI record), every 16th length between, and inside the INF header
// every 128th. Every reader takes whole records only, so the cuts inside one
// record differ only in the bytes of the tail they leave, which nothing
// reads; inside the INF header the unpacking's one size check decides them
// all alike.
std::vector<std::size_t> cut_lengths(const std::string& name, std::size_t whole) {
    std::size_t first_record = 0;
    std::size_t record = 0;
    if (name == "MYBBS.INF") {
        first_record = 1230;
        record = 80;
    } else if (name == "MYBBS.FTI") {
        record = 186;
    }
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= whole; ++length) {
        if (record == 0) {
            lengths.push_back(length);
            continue;
        }
        // The distance to the nearest boundary: 0, the whole, the header's end or a record's.
        std::size_t near = std::min(length, whole - length);
        if (length + 3 >= first_record) {
            const std::size_t into =
                length >= first_record ? (length - first_record) % record : first_record - length;
            near = std::min({near, into, record - into});
        }
        const std::size_t step = length < first_record ? 128 : 16;
        if (near <= 3 || length % step == 0) lengths.push_back(length);
    }
    return lengths;
}

class TruncatedPacket : public testsupport::InTestDir,
                        public ::testing::WithParamInterface<const char*> {
  protected:
    // Cuts the extension's file of package_to_cut() to each of cut_lengths()
    // and merges it before an intact package, in cut/.
    void cut_at_every_length(const ModelSwitches& switches, const char* mode) {
        const std::string name = std::string("MYBBS.") + GetParam();
        const std::vector<std::size_t> lengths =
            cut_lengths(name, package_to_cut().at(name).size());
        fs::create_directories(fs::path(k_cut_dir) / run::k_source_dir);
        fs::create_directory(fs::path(k_cut_dir) / run::k_dest_dir);
        const auto setup = [] {
            if (::chdir(k_cut_dir) != 0) std::_Exit(120);
            // No archiver runs: take_unpacked_packet takes the files as they lie in
            // the source directory, as an archiver would have left them.
            ::setenv("PATH", "/nonexistent", 1);
        };
        const auto cut = [&](std::size_t i) -> std::string {
            run::clear_dir(run::k_dest_dir);
            const std::vector<ModelPackage> packages = cut_packages(name, lengths[i]);
            merge_packages(packages, switches);
            const testsupport::MergedPacket model = testsupport::merge_model(packages, switches);
            if (merged_files() != model.files()) return "!the merged packet is not the model's";
            return model.packages_merged == 2 ? "merged" : "skipped";
        };
        const auto describe = [&](std::size_t i) {
            return name + " cut to " + std::to_string(lengths[i]) + " bytes, " + mode;
        };
        const testsupport::CutOutcomes outcomes = testsupport::run_cut_loop(
            lengths.size(), setup, cut, describe, (dir_.root() / "child.err").string());
        EXPECT_EQ(outcomes.cuts, lengths.size());
        std::cout << "[cuts] " << outcomes.summary(name + ", " + mode) << '\n';
    }
};

TEST_P(TruncatedPacket, AllAreasMergeWhatIsLeft) { cut_at_every_length({}, "all areas"); }

TEST_P(TruncatedPacket, SingleAreaCopiesWhatIsLeft) { cut_at_every_length({.area = 1}, "/A1"); }

INSTANTIATE_TEST_SUITE_P(EveryFile, TruncatedPacket,
                         ::testing::Values("INF", "MIX", "FTI", "XTI", "DAT"),
                         [](const auto& file) { return std::string(file.param); });

}  // namespace
