/*
 * Checks how arguments become options: switches, file specifications, the single-area rule and the
 * two cases in which parsing ends the run. `parse` builds an argument vector like that of a real
 * start and leaves the result in `options_`; `status_of_parse` runs the same path and yields the
 * number the run would end with. What the parser logged is read back from MGX.LOG. The usage text
 * has a test of its own, which needs no fixture.
 */
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "cmdline/usage.h"
#include "packages/archiver_kind.h"
#include "run/options.h"
#include "run/paths.h"
#include "support/run_end.h"
#include "support/test_dir.h"
#include "support/usage_text.h"

namespace {

class CommandLine : public testsupport::InTestDir {
  protected:
    // Every packer taken as available.
    void parse(std::vector<std::string> arguments) {
        // The program's name takes argv[0], as in a real start. It goes in before any pointer is
        // taken, because inserting moves the strings.
        arguments.insert(arguments.begin(), "mgx");
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        // The whole of `options_` is replaced, so one test can parse many cases in turn without
        // carrying switches over.
        options_ = cmdline::parse_command_line(
            static_cast<int>(argv.size()), argv.data(), [](char letter) {
                // The letter is looked up by the real table, but availability is a fixed true, so
                // results don't depend on the archivers installed on the machine.
                const run::PackerKind kind = packages::kind_of_letter(letter);
                return cmdline::PackerChoice{kind, packages::kind_name(kind), true};
            });
    }
    int status_of_parse(std::vector<std::string> arguments) {
        return testsupport::end_status_of([&] { parse(std::move(arguments)); });
    }
    run::Options options_;
    std::string log() const { return dir_.read_text("MGX.LOG"); }
};

TEST_F(CommandLine, SwitchesByLetterWhateverTheirCaseAndPrefix) {
    struct Case {
        std::vector<std::string> arguments;
        run::Switches expected;
    };
    // Starts from default switches, so a case names just what its arguments change and the
    // comparison below also catches a switch that moved by mistake.
    const auto with = [](auto change) {
        run::Switches s;
        change(s);
        return s;
    };
    // The number after `/A` ends at the first character that is no digit, and 16 bits of it are
    // kept: -1 becomes 65535, while 65536 becomes 0, the same as no area. A later bare `/A` takes
    // an earlier number back. Packer letters that are unknown or left out keep the default packer,
    // and unknown or empty switches change nothing.
    const Case cases[] = {
        {{"-d", "M.*"}, with([](run::Switches& s) { s.D = 1; })},
        {{"/dupcheck", "M.*"}, with([](run::Switches& s) { s.D = 1; })},
        {{"/e", "-N", "/s", "/X", "M.*"}, with([](run::Switches& s) {
             s.E = s.N = s.S = 1;
             // X is on by default, so giving `/X` clears it where the other letters set theirs.
             s.X = 0;
         })},
        {{"/pz", "M.*"}, with([](run::Switches& s) { s.P = run::PackerKind::zip; })},
        {{"-PZIP", "M.*"}, with([](run::Switches& s) { s.P = run::PackerKind::zip; })},
        {{"/PA", "M.*"}, with([](run::Switches& s) { s.P = run::PackerKind::arj; })},
        {{"/pl", "M.*"}, with([](run::Switches& s) { s.P = run::PackerKind::lzh; })},
        {{"/P", "M.*"}, with([](run::Switches&) {})},
        {{"/PX", "M.*"}, with([](run::Switches&) {})},
        {{"/A12", "M.*"}, with([](run::Switches& s) { s.A = 12; })},
        {{"/A12x", "M.*"}, with([](run::Switches& s) { s.A = 12; })},
        {{"/A-1", "M.*"}, with([](run::Switches& s) { s.A = 65535; })},
        {{"/A65536", "M.*"}, with([](run::Switches&) {})},
        {{"/A12", "/A", "M.*"}, with([](run::Switches&) {})},
        {{"/A 7", "M.*"}, with([](run::Switches& s) { s.A = 7; })},
        {{"/A5", "/N", "M.*"}, with([](run::Switches& s) { s.A = 5; })},
        {{"/Q", "/", "-", "/1", "M.*"}, with([](run::Switches&) {})},
    };
    for (const Case& c : cases) {
        parse(c.arguments);
        const run::Switches& got = options_.switches;
        const run::Switches& want = c.expected;
        const std::string where = c.arguments.front();
        EXPECT_EQ(got.A, want.A) << where;
        EXPECT_EQ(got.D, want.D) << where;
        EXPECT_EQ(got.E, want.E) << where;
        EXPECT_EQ(got.F, want.F) << where;
        EXPECT_EQ(got.N, want.N) << where;
        EXPECT_EQ(got.P, want.P) << where;
        EXPECT_EQ(got.S, want.S) << where;
        EXPECT_EQ(got.X, want.X) << where;
    }
}

TEST_F(CommandLine, FileSpecificationGivesDirectoryAndPacketId) {
    struct Case {
        std::vector<std::string> arguments;
        const char* packet_id;
        const char* directory;
        std::size_t specs;
    };
    // The packet id is the file name without its extension, cut to eight characters, with its case
    // kept. Names that differ only in case or extension add up to one list, as in the case with 3
    // specifications; a different name starts the list again, so OTHER.ZIP stands alone. In the
    // last case the number is apart from `/A` and counts as a file name.
    const Case cases[] = {
        {{"/home/me/mail/MYBBS.*"}, "MYBBS", "/home/me/mail/", 1},
        {{"//MYBBS.*"}, "MYBBS", "//", 1},
        {{"VERYLONGNAME.*"}, "VERYLONG", "", 1},
        {{"in/mybbs.zip"}, "mybbs", "in/", 1},
        // A shell's expansion of MYBBS.*: one search, the last spelling names the output.
        {{"MYBBS.ZIP", "mybbs.arj", "in/MyBbs.LZH"}, "MyBbs", "in/", 3},
        {{"MYBBS.ZIP", "OTHER.ZIP"}, "OTHER", "", 1},
        {{"/A", "12"}, "12", "", 1},
    };
    for (const Case& c : cases) {
        parse(c.arguments);
        EXPECT_EQ(options_.packet_id, c.packet_id) << c.arguments.front();
        // The directory is taken from the last specification, the same one that gives the packet
        // id.
        EXPECT_EQ(run::split_path(options_.file_specs.back()).directory, c.directory)
            << c.arguments.front();
        EXPECT_EQ(options_.file_specs.size(), c.specs) << c.arguments.front();
        EXPECT_EQ(options_.file_specs.back(), c.arguments.back());
    }
}

// `/N` and `/F` are given on purpose, to show that `/A` overrides both. The leading zero checks
// that the number is read as decimal: 012 is 12, where octal would give 10.
TEST_F(CommandLine, SingleAreaModeTurnsOffNewFilesAndRemoval) {
    parse({"/A012", "/N", "/F", "MYBBS.*"});
    EXPECT_EQ(options_.switches.N, 0);
    EXPECT_EQ(options_.switches.F, 0);
    EXPECT_EQ(options_.switches.A, 12);
    EXPECT_NE(log().find("AreaFlag is On, NewFlag and FreeFlag set to OFF\n"), std::string::npos);
    EXPECT_NE(log().find("Flags: A = 12, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1\n"),
              std::string::npos);
}

// Only the name part is barred from wildcards; `MYBBS.*` has one in its extension and is accepted.
// In the second call a good specification comes first and does not save the run from the bad one.
TEST_F(CommandLine, WildcardInTheNameEndsTheRunAtOnce) {
    EXPECT_EQ(status_of_parse({"*.ZIP", "/D"}), 255);
    EXPECT_EQ(status_of_parse({"MYBBS.*", "in/MY?BS.ZIP"}), 255);
}

// "dir/" has a directory but no name after it, so it leaves the packet id as empty as giving no
// file at all.
TEST_F(CommandLine, NoPacketIdPrintsUsageAndEndsWithOne) {
    EXPECT_EQ(status_of_parse({"/D"}), 1);
    EXPECT_EQ(status_of_parse({"dir/"}), 1);
}

TEST(UsageText, IsTheTextUsersRead) {
    const std::string text = cmdline::usage_text();
    // Counted apart from the comparison, so adding or dropping a line means changing this number
    // as well as the expected text.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_EQ(text, testsupport::k_usage_text);
}

}  // namespace
