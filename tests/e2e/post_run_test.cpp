// What duplicate marking (/D) and sorting (/S) show and log around the merge
// end to end: their closing messages in order, and their progress figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Area;
using testsupport::contains;
using testsupport::Message;
using testsupport::Packet;
using testsupport::RunPackage;

class PostRun : public testsupport::MgxTest {
  protected:
    // Zip is the only archiver asked for because every package in these tests is a zip.
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

Message message(const std::string& subject, const std::string& text) {
    Message m;
    m.subject = subject;
    m.text = text;
    return m;
}

// Cuts the log down to what stands between the end of the merge and the packing. The end marker
// takes the blank line's newline with it, so a run that logs nothing there gives an empty string.
std::string post_log(const testsupport::RunResult& run) {
    return testsupport::between(run.log_text(), "Message merged.\n", "\nPak with ");
}

TEST_F(PostRun, ClosingMessagesFollowTheMergeInOrder) {
    struct Case {
        std::vector<std::string> switches;
        std::string logged;
        // The console line in front of the packing.
        std::string last_shown;
    };
    // The rows with both switches expect the same result in either order: duplicate marking closes
    // before sorting. Adding /X drops the closing message of /D but leaves that of /S.
    const Case cases[] = {
        {{"/D"}, "DupChecked.\n", "DupChecked.\n"},
        {{"/S"}, "Message Sorted.\n", "Message Sorted.\n"},
        {{"/D", "/S"}, "DupChecked.\nMessage Sorted.\n", "Message Sorted.\n"},
        {{"/S", "/D"}, "DupChecked.\nMessage Sorted.\n", "Message Sorted.\n"},
        {{"/D", "/X"}, "", "Message merged.\n"},
        {{"/S", "/X"}, "Message Sorted.\n", "Message Sorted.\n"},
        {{}, "", "Message merged.\n"},
    };
    for (const Case& c : cases) {
        // A new directory for each row keeps one run's files out of the next.
        testsupport::MgxTestDir dir;
        const std::vector<RunPackage> packages = {
            {ArchiveKind::zip, testsupport::build_packet(testsupport::small_packet("MYBBS", 1))}};
        const testsupport::MergeRun outcome =
            testsupport::run_on_packages(dir, packages, c.switches);
        std::string where;
        for (const std::string& s : c.switches) where += s;
        EXPECT_EQ(post_log(outcome.run), c.logged) << where;
        const std::string console = outcome.run.output_text();
        EXPECT_TRUE(contains(console, c.last_shown + "\nPak with ZIP, return = 0\n"))
            << where << console;
        // Where both switches are given, last_shown names only the sorting message, so this check
        // is what notices a missing "DupChecked." on the console. It also catches one that shows
        // up under /D with /X.
        EXPECT_EQ(contains(console, "DupChecked.\n"), contains(c.logged, "DupChecked.\n")) << where;
    }
}

TEST_F(PostRun, BothOperationsShowAreaAndMessageFigures) {
    auto messages = [](const std::string& area, int count) {
        std::vector<Message> list;
        for (int i = 0; i < count; ++i) {
            // The area number and index make each subject and text differ, so no message in the
            // packet repeats another.
            list.push_back(message(area + " " + std::to_string(i),
                                   "Text " + area + " " + std::to_string(i) + ".\n"));
        }
        return list;
    };
    auto line = [](int outer, int inner) {
        char text[16];
        // A line takes 11 characters and the terminator for figures up to three digits, which fits
        // the 16 bytes.
        std::snprintf(text, sizeof text, "%3d%%, %3d%%\r", outer, inner);
        return std::string(text);
    };
    struct Case {
        std::vector<int> counts;
        std::string lines;
    };
    // 200 messages move the second figure every other message; each line is shown once.
    std::string hundred;
    // The second figure is index * 100 / count, so messages 0 and 1 of 200 both give 0, and
    // message 199 gives 99; 100% is never reached.
    for (int p = 0; p < 100; ++p) hundred += line(0, p);
    const Case cases[] = {
        // The MIX holds 42 bytes: the areas start at 0, 100 - 2800/42 and 100 - 1400/42.
        {{3, 2, 1}, "  0%,   0%\r  0%,  33%\r  0%,  66%\r 34%,   0%\r 34%,  50%\r 67%,   0%\r"},
        {{200}, hundred},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        Packet packet;
        for (std::size_t a = 0; a < c.counts.size(); ++a) {
            const std::string number = std::to_string(a + 1);
            packet.areas.push_back(Area{.number = number,
                                        .echotag = "AREA" + number,
                                        .messages = messages(number, c.counts[a])});
        }
        const testsupport::MergeRun outcome = testsupport::run_on_packages(
            dir, {{ArchiveKind::zip, testsupport::build_packet(packet)}}, {"/D", "/S"},
            testsupport::on_terminal());
        const std::string console = testsupport::terminal_text(outcome.run);
        // The closing messages split the console into the figures of each operation, marking first
        // and then sorting. Both are held to the same lines.
        EXPECT_EQ(testsupport::between(console, "Message merged.\n", "DupChecked.\n"), c.lines);
        EXPECT_EQ(testsupport::between(console, "DupChecked.\n", "Message Sorted.\n"), c.lines);
        // The figures belong to the terminal alone and must leave no trace in the log.
        EXPECT_FALSE(contains(outcome.run.log_text(), "%,"));
    }
}

}  // namespace
