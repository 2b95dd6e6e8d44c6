// The merge's limits end to end: more areas than the list holds (245), more MIX
// records than the index table holds (247) and more messages in one area than a
// 16-bit count holds (248). A fatal end writes no merged package and leaves no
// work directory behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run_text.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

using e2e::contains;
using e2e::joined;
using e2e::put_packages;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::mix_record;
using testsupport::RunResult;

// Runs the merge just over and exactly at each limit. The inputs reach these counts cheaply, with
// areas that hold no messages and MIX records that share the same few headers. Runs over a limit
// go through run_case() and expect_fatal_end(), which compare exit code, end of log, error text
// and remaining files. Runs at the limit must succeed, and their merged package is read back and
// compared with a packet built by the same helpers.
class MergeLimits : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

// A packet listing areas first to last - 1, with no messages.
FileSet many_areas(int first, int last) {
    Bytes inf = testsupport::inf_header({});
    for (int n = first; n < last; ++n) {
        const Bytes area = testsupport::inf_area(
            {.number = std::to_string(n), .echotag = std::string("A").append(std::to_string(n))});
        inf.insert(inf.end(), area.begin(), area.end());
    }
    return {{"MYBBS.INF", inf},
            {"MYBBS.MIX", {}},
            {"MYBBS.FTI", {}},
            {"MYBBS.DAT", {}},
            {"MYBBS.XTI", {}}};
}

// A packet whose area 1 holds `messages` headers (all pointing at one text) and
// whose MIX is `mix` as given.
FileSet one_area(std::size_t messages, const Bytes& mix) {
    // This lists area 1 alone. Its INF is kept as it is, while the four empty files beside it are
    // replaced below.
    FileSet files = many_areas(1, 2);
    const Bytes text = testsupport::dat_text("the one text\n");
    const Bytes header =
        testsupport::fti_record({.from = "Al",
                                 .to = "All",
                                 .subject = "Same",
                                 .text_length = static_cast<std::uint32_t>(text.size())});
    Bytes fti;
    Bytes xti;
    // A header takes 186 bytes, so the 65,535 of the largest case come to about 12 MB.
    fti.reserve(messages * 186);
    for (std::size_t i = 0; i < messages; ++i) {
        fti.insert(fti.end(), header.begin(), header.end());
        // One pair of XTI bytes for each header, so that the XTI length matches the FTI.
        xti.insert(xti.end(), {0x04, 0x08});
    }
    files["MYBBS.FTI"] = fti;
    files["MYBBS.XTI"] = xti;
    files["MYBBS.DAT"] = text;
    files["MYBBS.MIX"] = mix;
    return files;
}

// `count` MIX records of area 1, each of `messages` messages from the FTI's start.
Bytes mix_records(std::size_t count, std::uint16_t messages) {
    // Every record starts at offset 0, so the records overlap: two of 33000 messages claim 66000
    // from an FTI holding 33000 headers.
    const Bytes record = mix_record({"1", messages, 0, 0});
    Bytes mix;
    for (std::size_t i = 0; i < count; ++i) mix.insert(mix.end(), record.begin(), record.end());
    return mix;
}

std::vector<std::string> package_names(std::size_t count) {
    // The list is compared element by element with the files left after the run, so its order
    // matters.
    std::vector<std::string> names = {"MGX.LOG"};
    for (std::size_t i = 1; i <= count; ++i) names.push_back("MYBBS.SU" + std::to_string(i));
    return names;
}

struct Limit {
    const char* name;
    std::vector<FileSet> packages;
    std::vector<std::string> switches;
    // The log's end: the fatal line with what came just before it, or empty for a run
    // that stays within the limit.
    std::string log_end;
};

// The log must stop at the fatal line, which shows that no later step was logged. log_end has to
// contain "MGX: " here: without it rfind() returns npos and substr() throws.
void expect_fatal_end(const Limit& c, const RunResult& run, int code) {
    EXPECT_EQ(run.exit_status, code) << c.name << run.output_text();
    const std::string log = run.log_text();
    // The length is tested first because the subtraction is unsigned and would wrap for a log
    // shorter than log_end.
    EXPECT_TRUE(log.size() >= c.log_end.size() &&
                log.compare(log.size() - c.log_end.size(), c.log_end.size(), c.log_end) == 0)
        << c.name << "\n"
        << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    const std::string fatal = c.log_end.substr(c.log_end.rfind("MGX: "));
    EXPECT_TRUE(contains(run.errors_text(), fatal)) << c.name;
    // No merged package, both work directories gone, every package still there.
    EXPECT_EQ(run.files, package_names(c.packages.size())) << c.name;
}

// Gives every case a directory of its own, so no log or package of an earlier case can be found in
// it. The directory goes out of scope on return, and the checks work from the returned result
// alone.
RunResult run_case(const Limit& c) {
    testsupport::MgxTestDir dir;
    put_packages(dir, c.packages, std::vector<int>(c.packages.size(), 0));
    std::vector<std::string> arguments = c.switches;
    arguments.push_back("MYBBS.*");
    return dir.run_mgx(arguments);
}

TEST_F(MergeLimits, MoreThan65530AreasEndWith245) {
    const std::string fatal = "MGX: Too Many Area to merge, Return Code = 245\n";
    // The pair lists 40000 and 35532 areas. Areas 30000 to 40000 are in both and count once, so
    // 75532 - 10001 = 65531, one above the limit. The expected log ends right after the unpacking
    // line, before anything of that package is appended.
    const Limit cases[] = {
        {"one INF of 65531 areas",
         {many_areas(1, 65532)},
         {},
         "UnPak MYBBS.SU1 with ZIP, return = 0\n" + fatal},
        {"two INFs of 65531 areas in all",
         {many_areas(1, 40001), many_areas(30000, 65532)},
         {},
         "UnPak MYBBS.SU2 with ZIP, return = 0\n" + fatal},
        {"in single-area mode too",
         {many_areas(1, 40001), many_areas(30000, 65532)},
         {"/A1"},
         "UnPak MYBBS.SU2 with ZIP, return = 0\n" + fatal},
    };
    for (const Limit& c : cases) expect_fatal_end(c, run_case(c), 245);
}

TEST_F(MergeLimits, Exactly65530AreasAreMerged) {
    const testsupport::MgxTestDir& dir = dir_;
    // Areas 20001 to 30000 are in both INFs; the union is 1 to 65530, so the merged INF must equal
    // that of one packet listing them all.
    const std::vector<FileSet> in = {many_areas(1, 30001), many_areas(20001, 65531)};
    put_packages(dir, in, {0, 0});
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();
    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_EQ(out.at("MYBBS.INF"), many_areas(1, 65531).at("MYBBS.INF"));
    EXPECT_EQ(out.at("MYBBS.MIX"), Bytes{});
}

TEST_F(MergeLimits, The65517thMixRecordEndsWith247) {
    const std::string fatal = "MGX: Too Many Mix Record to Merge, Return Code = 247\n";
    // By the time this limit is met, the package's INF, DAT and FTI have already been appended, so
    // their lines come before the fatal one.
    const std::string appended =
        " with ZIP, return = 0\n.Inf is Copied\n.Dat is Copied\n.Fti is Copied\n" + fatal;
    // 40000 + 25517 = 65517: the count runs on across packages, and the second one passes the
    // limit.
    const Limit cases[] = {
        {"one package", {one_area(1, mix_records(65517, 1))}, {}, "UnPak MYBBS.SU1" + appended},
        {"two packages",
         {one_area(1, mix_records(40000, 1)), one_area(1, mix_records(25517, 1))},
         {},
         "UnPak MYBBS.SU2" + appended},
    };
    for (const Limit& c : cases) expect_fatal_end(c, run_case(c), 247);
}

TEST_F(MergeLimits, Exactly65516MixRecordsAreMerged) {
    const testsupport::MgxTestDir& dir = dir_;
    // The input FTI holds a single header that all 65516 records point at. The merge must write it
    // out once per record and fold the records into one with the count 65516.
    const std::vector<FileSet> in = {one_area(1, mix_records(65516, 1))};
    put_packages(dir, in, {0});
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();
    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_EQ(out.at("MYBBS.MIX"), mix_record({"1", 65516, 0, 0}));
    EXPECT_EQ(out.at("MYBBS.FTI"), one_area(65516, {}).at("MYBBS.FTI"));
    EXPECT_EQ(out.at("MYBBS.XTI"), one_area(65516, {}).at("MYBBS.XTI"));
}

// One area's messages from all MIX records would pass 65535: nothing is packed.
TEST_F(MergeLimits, MoreThan65535MessagesInAnAreaEndWith248) {
    const std::string fatal = "MGX: Too Many Message in Area, Return Code = 248\n";
    // 2 * 33000 = 66000, above 65535. In a normal merge this is found after the "File(s) Process."
    // line; in single-area mode it is found while the first package is still being appended, right
    // after its INF.
    const Bytes two_records = mix_records(2, 33000);
    const Limit cases[] = {
        {"two records of one package",
         {one_area(33000, two_records)},
         {},
         "\n1 File(s) Process.\n" + fatal},
        {"one record in each of two packages",
         {one_area(33000, mix_records(1, 33000)), one_area(33000, mix_records(1, 33000))},
         {},
         "\n2 File(s) Process.\n" + fatal},
        {"single-area mode",
         {one_area(33000, two_records)},
         {"/A1"},
         "UnPak MYBBS.SU1 with ZIP, return = 0\n.Inf is Copied\n" + fatal},
    };
    for (const Limit& c : cases) expect_fatal_end(c, run_case(c), 248);
}

TEST_F(MergeLimits, Exactly65535MessagesInAnAreaAreMerged) {
    // "normal" is just a label for a run without a switch and is never passed on; "/A1" is used
    // both as label and as argument.
    for (const char* mode : {"normal", "/A1"}) {
        testsupport::MgxTestDir dir;
        // 32768 + 32767 = 65535. Both records start at offset 0, so 32768 input headers are enough
        // and 32767 of them are written twice.
        const Bytes mix = joined({mix_record({"1", 32768, 0, 0}), mix_record({"1", 32767, 0, 0})});
        const std::vector<FileSet> in = {one_area(32768, mix)};
        put_packages(dir, in, {0});
        const RunResult run =
            dir.run_mgx(std::string(mode) == "normal" ? std::vector<std::string>{"MYBBS.*"}
                                                      : std::vector<std::string>{mode, "MYBBS.*"});
        ASSERT_EQ(run.exit_status, 0) << mode << run.output_text();
        const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
        EXPECT_EQ(out.at("MYBBS.MIX"), mix_record({"1", 65535, 0, 0})) << mode;
        EXPECT_EQ(out.at("MYBBS.FTI").size(), 65535u * 186) << mode;
        EXPECT_EQ(out.at("MYBBS.XTI").size(), 65535u * 2) << mode;
    }
}

}  // namespace
