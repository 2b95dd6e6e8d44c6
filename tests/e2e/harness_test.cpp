// Checks the end-to-end test support against the real tools it stands in for or drives:
// packets decode as laid out, hand-written archives read back through unzip, arj, lhasa and
// bsdtar, and the runner reports exit status, output, terminal dialogue and signals.
#include <algorithm>
#include <cctype>
#include <iostream>

#include <gtest/gtest.h>

#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace testsupport {
namespace {

std::string lower(std::string text) {
    // std::tolower is defined only for values that fit an unsigned char (and EOF), so the lambda
    // takes its argument as one. A byte from 0x80 passed on as a negative char would be undefined
    // behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Three areas holding two, zero and one message. Two recipients differ from the user's names in
// case or by a trailing space ("JOHN DOE" for the login "John Doe", "johnny " for the alias
// "Johnny"), yet both count as personal in the MIX records expected below. The layout test
// compares literal offsets, lengths and bytes, so a changed text or an added message here has to
// be carried over there.
Packet sample_packet() {
    Packet packet;
    packet.alias = "Johnny";
    Area general;
    general.messages = {
        {.from = "Jane Roe", .to = "JOHN DOE", .subject = "Hi", .text = "Line one\nLine two\n"},
        {.from = "Al", .to = "All", .subject = "News", .text = "", .msgnum = 2, .xti_flags = 1},
    };
    Area empty{.number = "2", .echotag = "EMPTY", .title = "Nothing new"};
    Area net{.number = "N1", .echotag = "NETMAIL", .title = "Netmail", .flags = 0x0038};
    net.messages = {{.to = "johnny ", .subject = "Private", .text = "x", .msgnum = 7,
                     .flags = 0x0001}};
    packet.areas = {general, empty, net};
    return packet;
}

TEST(HarnessPacket, LaysOutRecordsAsADoorDoes) {
    const FileSet files = build_packet(sample_packet());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    // The expected names are in alphabetical order, so this pins the order in which FileSet
    // iterates as well as which files are built.
    EXPECT_EQ(names, (std::vector<std::string>{"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF",
                                               "MYBBS.MIX", "MYBBS.XTI"}));
    const Bytes& inf = files.at("MYBBS.INF");
    // INF has a record for the area without messages too, so three areas are expected here but
    // only two MIX records further down.
    ASSERT_EQ(inf.size(), k_inf_header_size + 3 * k_inf_area_size);
    EXPECT_EQ(inf[0], 3);
    EXPECT_EQ(get_le16(inf, 976), 1230);
    // sample_packet sets the alias but neither the login nor the packet id, so those two come from
    // the defaults of Packet.
    EXPECT_EQ(decode_inf_header(inf).login, "John Doe");
    EXPECT_EQ(decode_inf_header(inf).alias, "Johnny");
    EXPECT_EQ(decode_inf_header(inf).packet_id, "MYBBS");
    const auto areas = decode_inf_areas(inf);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[2], (InfAreaRecord{"N1", "NETMAIL", "Netmail", 0x0038, 0}));

    // The empty area has no MIX record; offsets count FTI bytes from the file start.
    EXPECT_EQ(decode_mix(files.at("MYBBS.MIX")),
              (std::vector<MixRecord>{{"1", 2, 1, 0}, {"N1", 1, 1, 2 * k_fti_record_size}}));
    const auto headers = decode_fti(files.at("MYBBS.FTI"));
    ASSERT_EQ(headers.size(), 3u);
    const Bytes& dat = files.at("MYBBS.DAT");
    // Each text is stored after one leading space, with \n turned into \r. The first takes 1 + 8 +
    // 1 + 8 + 1 = 19 bytes, the empty second is a lone space at offset 19, and the third is " x"
    // from offset 20, which is why two spaces stand before the x.
    EXPECT_EQ(to_string(dat), " Line one\rLine two\r  x");
    EXPECT_EQ(headers[0].text_offset, 0u);
    EXPECT_EQ(headers[0].text_length, 19u);
    EXPECT_EQ(headers[1].text_offset, 19u);
    EXPECT_EQ(headers[1].text_length, 1u);
    // The stored form is " x"; message_text has to drop the leading space again.
    EXPECT_EQ(message_text(dat, headers[2]), "x");
    EXPECT_EQ(headers[2].flags, 0x0001);
    EXPECT_EQ(headers[2].msgnum, 7);
    EXPECT_EQ(headers[0].date, "01 Jan 97  12:34:56");
    // Two bytes a message with the flags in the first: the second message has xti_flags 1, which
    // lands at index 2.
    EXPECT_EQ(files.at("MYBBS.XTI"), (Bytes{0, 0, 1, 0, 0, 0}));
}

TEST(HarnessPacket, OverridesAndExtraFiles) {
    Packet packet = sample_packet();
    // One byte cannot be the index of three messages, which takes six, so finding it unchanged
    // shows that the override replaces the generated content.
    packet.xti = Bytes{9};
    packet.new_files = to_bytes("new\r\n");
    FileSet files = build_packet(packet);
    EXPECT_EQ(files.at("MYBBS.XTI"), Bytes{9});
    EXPECT_EQ(files.at("NewFiles.BW"), to_bytes("new\r\n"));
    // The override is cleared first, so that with_xti alone decides whether the file is built.
    packet.xti.reset();
    packet.with_xti = false;
    EXPECT_FALSE(build_packet(packet).contains("MYBBS.XTI"));
}

TEST(HarnessPacket, RecordsRoundTrip) {
    // 400, 500 and 0x8001 do not fit in one byte, so a writer or decoder that loses the high byte
    // of a field fails the comparison.
    const FtiRecord record{"From", "To", "Subject", "02 Feb 98  01:02:03", 1, 2, 3, 400, 500,
                           0x8001, 2, 250, 9};
    EXPECT_EQ(decode_fti(fti_record(record)), std::vector<FtiRecord>{record});
    // A name that fills its field has no NUL and reads back whole.
    const std::string full(36, 'A');
    EXPECT_EQ(decode_fti(fti_record({.from = full}))[0].from, full);
    // Trailing partial records are ignored.
    Bytes mix = mix_record({"7", 1, 0, 186});
    mix.push_back(0);
    EXPECT_EQ(decode_mix(mix).size(), 1u);
}

// A packet that exercises the stored-data paths: every byte value, and more than one block.
FileSet archive_payload() {
    // 70000 is above 65535, so a size or offset kept in 16 bits would wrap.
    Bytes all(70000);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // 7 and 256 share no factor, so any 256 consecutive bytes hold each value exactly once: 0,
        // 7, ... 252, then 259 % 256 = 3, and so on.
        all[i] = static_cast<std::uint8_t>((i * 7) % 256);
    }
    FileSet files = build_packet(sample_packet());
    // The FTI offsets still describe the replaced text. That does no harm here, because the
    // archive tests compare whole files and never decode messages.
    files["MYBBS.DAT"] = all;
    return files;
}

// Looks up each expected file in dir. Additional files there go unnoticed, so the callers compare
// the archive listing as well.
void expect_extracted(const FileSet& files, const std::filesystem::path& dir, bool lower_names) {
    for (const auto& [name, bytes] : files) {
        const std::string stored = lower_names ? lower(name) : name;
        EXPECT_EQ(read_file(dir / stored), bytes) << stored;
    }
}

// MgxTest supplies the test base and the directory dir_, and WithParamInterface adds only the
// parameter, so both bases are needed.
class HarnessRealArchive : public MgxTest, public ::testing::WithParamInterface<ArchiveKind> {};

TEST_P(HarnessRealArchive, PacksListsAndExtracts) {
    const ArchiveKind kind = GetParam();
    const FileSet files = archive_payload();
    const auto archive = dir_.put_package(kind, "MYBBS.SU0", files);
    // Packing must leave nothing but the archive in the work directory. This has to come before
    // the extraction, which adds "out" to the same directory.
    EXPECT_EQ(list_tree(dir_.work()), std::vector<std::string>{"MYBBS.SU0"});
    std::vector<std::string> listed = list_archive(kind, archive);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : files) {
        // lhasa reports the all-capital names of the packet in lower case, so the expected names
        // are folded for LHA and left alone for ZIP and ARJ.
        expected.push_back(kind == ArchiveKind::lha ? lower(name) : name);
    }
    // Both lists are sorted because folding the case or the packer may change the order. A member
    // stored twice still fails, since duplicates are kept.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    const RunResult extracted = extract_archive(kind, archive, dir_.work() / "out");
    EXPECT_EQ(extracted.exit_status, 0) << extracted.output_text() << extracted.errors_text();
    expect_extracted(files, dir_.work() / "out", kind == ArchiveKind::lha);
}

// There is no RAR packer; RAR is covered by HandArchive.
INSTANTIATE_TEST_SUITE_P(, HarnessRealArchive,
                         ::testing::Values(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha),
                         [](const auto& p) { return std::string(kind_name(p.param)); });

// name becomes the suffix of the test name, so it must be unique and made of letters and digits.
// lha_level is read for LHA only and is 0 in the other cases.
struct HandCase {
    const char* name;
    ArchiveKind kind;
    int lha_level;
};

Bytes hand_written(const HandCase& c, const std::vector<Member>& members) {
    return c.kind == ArchiveKind::lha ? hand_lha(members, c.lha_level) : hand_archive(c.kind, members);
}

// LHA appears twice because the header level changes what the reader shows: lhasa folds
// all-capital names from level 0 but leaves those from level 2 as stored.
const HandCase k_hand_cases[] = {
    {"zip", ArchiveKind::zip, 0},
    {"arj", ArchiveKind::arj, 0},
    {"lha0", ArchiveKind::lha, 0},
    {"lha2", ArchiveKind::lha, 2},
    {"rar", ArchiveKind::rar, 0},
};

class HandArchive : public MgxTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandArchive, RealReaderListsAndExtractsOrdinaryMembers) {
    const HandCase& c = GetParam();
    const FileSet files = archive_payload();
    const auto archive = dir_.put_file("MYBBS.MO1", hand_written(c, members_of(files)));
    // lhasa lower-cases all-capital names from DOS-style (level 0) headers.
    const bool lower_names = c.kind == ArchiveKind::lha && c.lha_level == 0;
    std::vector<std::string> listed = list_archive(c.kind, archive);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : files) {
        expected.push_back(lower_names ? lower(name) : name);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    const RunResult extracted = extract_archive(c.kind, archive, dir_.work() / "out");
    EXPECT_EQ(extracted.exit_status, 0) << extracted.output_text() << extracted.errors_text();
    expect_extracted(files, dir_.work() / "out", lower_names);
    // An ARJ archive must also pass the integrity test of arj itself, on top of listing and
    // extracting.
    if (c.kind == ArchiveKind::arj) {
        const RunResult tested = dir_.run("/usr/bin/arj", {"t", "-i", archive.string()});
        EXPECT_EQ(tested.exit_status, 0) << tested.output_text();
    }
}

// What one reader made of one hostile member, for the record (MGX's own handling of such
// members is tested with MGX): its exit status and what it left beside the archive.
std::string describe_outcome(const MgxTestDir& scratch, const RunResult& extracted,
                             const std::string& absolute) {
    std::string outcome = "status " + std::to_string(extracted.exit_status) + ", left:";
    for (const std::string& name : list_tree(scratch.work())) {
        // The archive was put there by the test, so it is no trace of the reader.
        if (name == "MYBBS.MO1") {
            continue;
        }
        outcome += " " + name;
        std::error_code error;
        // The error_code overload does not throw. For an entry that is not a link it sets the
        // error, and the entry is reported by name alone.
        const auto target = std::filesystem::read_symlink(scratch.work() / name, error);
        if (!error) {
            outcome += " -> " + target.string();
        }
    }
    // This path lies outside the scratch directory, so list_tree cannot show it. It is removed
    // after being noted, or the members that follow would be reported as having written it too.
    if (std::filesystem::exists(absolute)) {
        outcome += " and wrote " + absolute;
        std::filesystem::remove(absolute);
    }
    return outcome;
}

TEST_P(HandArchive, RecordsWhatTheReaderDoesWithHostileMembers) {
    const HandCase& c = GetParam();
    // The absolute name points below this test's own root, so a reader that honours it writes
    // there and not elsewhere on the system.
    const std::string absolute = (dir_.root() / "abs" / "path").string();
    const std::vector<Member> hostile = {
        {"../evil", to_bytes("evil"), false, {}},
        {absolute, to_bytes("absolute"), false, {}},
        {"sub/dir/file", to_bytes("nested"), false, {}},
        {"MYBBS.DAT", {}, true, "/etc/passwd"},
        {"MYBBS.FTI", {}, true, "../outside"},
        {"MYBBS.MIX", {}, true, "OTHER.MIX"},
    };
    for (const Member& member : hostile) {
        // One member an archive, so a reader that gives up on one hides nothing else.
        MgxTestDir scratch;
        const auto archive = scratch.put_file("MYBBS.MO1", hand_written(c, {member}));
        std::cout << "[hostile] " << c.name << " | " << member.name
                  << (member.is_symlink ? " -> " + member.link_target : "") << " | listed:";
        for (const std::string& name : list_archive(c.kind, archive)) {
            std::cout << " '" << name << "'";
        }
        // Extraction goes one level below the work directory on purpose: "../evil" taken literally
        // from work/x ends up as work/evil, where describe_outcome still sees it.
        const RunResult extracted = extract_archive(c.kind, archive, scratch.work() / "x");
        std::cout << " | " << describe_outcome(scratch, extracted, absolute) << '\n';
        // The plain nested path is the one member with a required result. For the others the
        // outcome is printed, not asserted, since it depends on the reader.
        if (member.name == "sub/dir/file") {
            EXPECT_EQ(read_file(scratch.work() / "x/sub/dir/file"), to_bytes("nested"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, HandArchive, ::testing::ValuesIn(k_hand_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HarnessRunner, RunsAProgramWithArgumentsAndEnvironment) {
    MgxTestDir dir;
    const RunResult echoed = dir.run("/bin/echo", {"hello", "two words"});
    EXPECT_EQ(echoed.exit_status, 0);
    EXPECT_EQ(echoed.output_text(), "hello two words\n");

    // The script echoes back what the runner controls: PATH, HOME, an added variable, arguments
    // and standard input. It uses relative file names, so got.txt and MGX.LOG also show that it
    // starts in the work directory.
    dir.make_fake_program("pkzip", R"(echo "path=$PATH home=$HOME extra=$EXTRA args=$*"
cat > got.txt
echo "to stderr" >&2
echo logged > MGX.LOG
exit 3)");
    RunOptions options;
    options.path = dir.path_with_fakes();
    options.env = {{"EXTRA", "yes"}};
    options.input = to_bytes("piped\n");
    const RunResult faked = dir.run((dir.bin() / "pkzip").string(), {"-a", "x"}, options);
    EXPECT_EQ(faked.exit_status, 3);
    EXPECT_EQ(faked.output_text(), "path=" + dir.path_with_fakes() + " home=" +
                                       dir.home().string() + " extra=yes args=-a x\n");
    EXPECT_EQ(faked.errors_text(), "to stderr\n");
    EXPECT_EQ(faked.log_text(), "logged\n");
    // Names come in byte order, capitals first, and the fake program in bin() is not among them.
    EXPECT_EQ(faked.files, (std::vector<std::string>{"MGX.LOG", "got.txt"}));
    EXPECT_EQ(read_file(dir.work() / "got.txt"), to_bytes("piped\n"));

    // Without input bytes standard input is /dev/null, so a reader sees end of file at once.
    dir.make_fake_program("reader", "cat; echo done");
    EXPECT_EQ(dir.run((dir.bin() / "reader").string(), {}).output_text(), "done\n");
}

TEST(HarnessRunner, SignalsTimeoutsAndMissingPrograms) {
    MgxTestDir dir;
    // exec puts sleep in the place of the shell, so the process the runner started is the one that
    // ends by the signal. "ready" is printed first because interrupt_when waits for it.
    const auto script = dir.make_fake_program("waiter", "echo ready; exec sleep 5").string();
    const RunResult interrupted = dir.run(script, {}, interrupt_when("ready"));
    EXPECT_TRUE(interrupted.signal_sent);
    EXPECT_EQ(interrupted.exit_status, 128 + SIGINT);
    EXPECT_EQ(interrupted.output_text(), "ready\n");

    RunOptions quick;
    // 300 ms is far below the five seconds of sleep, so the run ends by the timeout and, as
    // SIGKILL is 9, with status 137.
    quick.timeout = std::chrono::milliseconds(300);
    const RunResult slow = dir.run(script, {}, quick);
    EXPECT_TRUE(slow.timed_out);
    EXPECT_EQ(slow.exit_status, 128 + SIGKILL);

    // 127 is the status a shell gives for a command it cannot find.
    EXPECT_EQ(dir.run((dir.bin() / "absent").string(), {}).exit_status, 127);
}

TEST(HarnessRunner, DrivesAProgramThroughATerminal) {
    MgxTestDir dir;
    // "tty" is printed only if both standard input and standard output are terminals. The prompts
    // end without a newline, so the runner has to match them in an unfinished line.
    const auto script = dir.make_fake_program("asker", R"([ -t 0 ] && [ -t 1 ] && echo tty
printf 'Delete packages (Y/N)? '
read -r answer
echo "answer=$answer"
printf 'Again? '
read -r again
echo "again=$again")");
    RunOptions options;
    options.terminal = true;
    // Each pair is a prompt to wait for and the keys to type then. Enter is sent as \r, which the
    // terminal hands to read as a newline.
    options.keys = {{"(Y/N)? ", "y\r"}, {"Again? ", "n\r"}};
    options.timeout = std::chrono::milliseconds(10000);
    const RunResult result = dir.run(script.string(), {}, options);
    EXPECT_EQ(result.exit_status, 0) << result.output_text();
    EXPECT_EQ(result.keys_sent, 2u);
    const std::string text = result.output_text();
    // The output is searched rather than compared whole, because a terminal may echo the typed
    // keys and change line ends.
    EXPECT_NE(text.find("tty"), std::string::npos) << text;
    EXPECT_NE(text.find("answer=y"), std::string::npos) << text;
    EXPECT_NE(text.find("again=n"), std::string::npos) << text;

    // Ctrl-C typed at the terminal reaches the program as SIGINT.
    options.keys = {{"(Y/N)? ", "\x03"}};
    EXPECT_EQ(dir.run(script.string(), {}, options).exit_status, 128 + SIGINT);
}

TEST(HarnessRunner, RunsAsNobody) {
    if (!can_run_as_nobody()) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    MgxTestDir dir;
    // The switched user must be able to reach the script and create "made" in the work directory.
    dir.open_to_everyone();
    const auto script = dir.make_fake_program("whoami", "id -u; id -g; id -G; touch made");
    RunOptions options;
    options.as_nobody = true;
    const RunResult result = dir.run(script.string(), {}, options);
    EXPECT_EQ(result.exit_status, 0) << result.errors_text();
    // User, group and supplementary groups in turn. A single number on the third line shows that
    // none of root's groups were kept.
    EXPECT_EQ(result.output_text(), "65534\n65534\n65534\n");
    EXPECT_EQ(result.files, std::vector<std::string>{"made"});
}

}  // namespace
}  // namespace testsupport
