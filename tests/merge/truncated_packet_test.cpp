// Each packet file of a package cut at every length, the way a reader of
// record files is tested: the cut package is unpacked, merged and assembled by
// the program's own steps, followed by an intact package, so that what comes
// after a damaged package shows too. Every cut must end in a merged packet
// exactly as the toolkit's model has it (the cut package merged as far as its
// whole records go, or skipped when its INF no longer holds a header) or in
// one of the program's own exit statuses (240 to 248); never in a crash or a
// sanitizer report. The cuts run one after another in this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "merge/merge_state.h"
#include "package_loop.h"
#include "run/console.h"
#include "run/options.h"
#include "run/paths.h"
#include "run/work_dirs.h"
#include "support/cut_loop.h"
#include "support/merge_model.h"
#include "support/packet_builder.h"
#include "support/packet_steps.h"
#include "support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::ModelPackage;
using testsupport::ModelSwitches;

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

// Merges the packages with the program's package loop, as they lie in the
// source work directory one after another, then assembles the merged packet.
void merge_packages(const std::vector<ModelPackage>& packages, const ModelSwitches& switches) {
    run::Options options;
    options.packet_id = "MYBBS";
    options.switches.X = switches.reader_index ? 1 : 0;
    options.switches.A = switches.area;
    merge::MergeState merging = merge::start_merging();
    merging.merged = run::merged_packet_files(options.packet_id);
    const run::PackagesSeen seen =
        mgx::merge_packages(options, testsupport::laid_out_packages(packages), merging);
    if (seen.merged != 0) mgx::assemble_packet(options, merging);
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
        fs::create_directory(run::k_source_dir);
        fs::create_directory(run::k_dest_dir);
        run::show_progress_lines(false);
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
        const testsupport::CutOutcomes outcomes =
            testsupport::run_cut_loop(lengths.size(), cut, describe);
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
