// The committed seed corpus (fuzz/corpus) is what the seed generator writes,
// so the two cannot drift apart. Beside the generated seeds lie the inputs
// kept because they once showed a defect: their names start with "defect-",
// and the generator writes no such name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_runner.h"
#include "support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileSet;

bool kept_input(const std::string& path) {
    return fs::path(path).filename().string().starts_with("defect-");
}

std::vector<std::string> names_of(const FileSet& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.first);
    return names;
}

TEST(FuzzSeeds, CommittedCorpusIsWhatTheGeneratorWrites) {
    const testsupport::TestDir dir;
    const testsupport::RunResult run =
        testsupport::run_program_in(dir.root(), FUZZ_MAKE_SEEDS_BINARY, {"corpus"});
    ASSERT_EQ(run.exit_status, 0) << run.errors_text();
    const FileSet generated = testsupport::read_tree(dir.root() / "corpus");
    ASSERT_FALSE(generated.empty());
    FileSet committed = testsupport::read_tree(fs::path(MGX_SOURCE_DIR) / "fuzz" / "corpus");
    std::erase_if(committed, [](const auto& file) { return kept_input(file.first); });

    for (const auto& [name, bytes] : generated) {
        EXPECT_FALSE(kept_input(name)) << name << " is named as a kept input";
    }
    const char* const regenerate = "; after a change to the generator, run it into fuzz/corpus";
    ASSERT_EQ(names_of(generated), names_of(committed)) << "the seeds differ" << regenerate;
    for (const auto& [name, bytes] : generated) {
        EXPECT_TRUE(committed.at(name) == bytes) << name << " differs" << regenerate;
    }
}

}  // namespace
