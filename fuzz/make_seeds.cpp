// Writes the seed corpus of every fuzz target into the folder given (the
// repository's fuzz/corpus): small well-formed inputs and a few of the
// malformed shapes the tests know, so each target starts from deep paths.
// Packets come from the test toolkit's packet builder and ARJ archives from
// its archive writer, so a seed is laid out as the tests' packets are; the
// malformed shapes are byte edits on top of a built packet.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "packet_input.h"
#include "support/hand_archives.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Packet;

// The packet ID the packet target lays every package out under.
constexpr const char* k_packet_id = "MYBBS";

constexpr std::uint8_t k_xti_read = 0x01;
constexpr std::uint8_t k_xti_marked_duplicate = 0x08;

const std::string k_hello = "Hello there.\n--- Reader 1.0\n * Origin: My BBS (1:2/3)\n";
const std::string k_hello_again =
    "Hello  there.\n... a tagline\n--- Reader 2.0\n * Origin: Other BBS (1:2/4)\n";

// A packet of the user John Doe, alias Jd, at the one BBS of every seed.
Packet users_packet() {
    Packet packet;
    packet.id = k_packet_id;
    packet.alias = "Jd";
    return packet;
}

// The older package: a personal message with a control line, two copies of
// one text that differ only where normalising looks away, dates out of order,
// a message to the alias and an area without messages; its reader records as
// a reader leaves them, some read and one already marked.
Packet monday() {
    Packet packet = users_packet();
    packet.areas = {
        {.number = "1",
         .echotag = "GENERAL",
         .title = "General",
         .messages = {{.date = "02 Jan 97  12:00:00", .text = k_hello, .xti_flags = k_xti_read},
                      {.to = "John Doe",
                       .date = "01 Jan 97  08:30:00",
                       .text = "\x01MSGID: 1:2/3 1\nHi John, how is the new point doing?\n",
                       .xti_marks = k_xti_marked_duplicate},
                      {.date = "01 Jan 97  09:00:00", .text = k_hello_again}}},
        {.number = "7",
         .echotag = "SEVEN",
         .title = "Seven",
         .messages = {{.to = "Jd",
                       .date = "31 Dec 96  23:59:59",
                       .text = "To the alias.\n",
                       .xti_flags = k_xti_read}}},
        {.number = "12", .echotag = "EMPTY", .title = "Empty"}};
    return packet;
}

// The newer package, without reader records: area 7 written "07", an area
// only it has, a text the older package holds too, a date of day 0 and one in
// a short form.
Packet tuesday() {
    Packet packet = users_packet();
    packet.with_xti = false;
    packet.areas = {
        {.number = "07",
         .echotag = "SEVEN",
         .title = "Seven (newer)",
         .messages = {{.date = "03 Jan 97  10:00:00", .text = k_hello}}},
        {.number = "1",
         .echotag = "GENERAL",
         .title = "General (newer)",
         .messages = {{.date = "00 Jan 94  00:00:00", .text = k_hello},
                      {.date = "01 Jan 2001 1:2:3", .text = "Short date.\n"}}},
        {.number = "30",
         .echotag = "THIRTY",
         .title = "Thirty",
         .messages = {{.to = "John Doe", .date = "15 Mar 02  11:11:11", .text = "Late.\n"}}}};
    return packet;
}

// A built packet as one package of the target's input, its INF `age_days` old.
fuzz::PackageInput package_input(const Packet& packet, unsigned age_days) {
    const testsupport::FileSet files = testsupport::build_packet(packet);
    const std::string id = packet.id;
    fuzz::PackageInput package;
    package.inf_age_days = age_days;
    package.inf = files.at(id + ".INF");
    package.mix = files.at(id + ".MIX");
    package.fti = files.at(id + ".FTI");
    package.dat = files.at(id + ".DAT");
    if (const auto xti = files.find(id + ".XTI"); xti != files.end()) {
        package.has_xti = true;
        package.xti = xti->second;
    }
    if (const auto new_files = files.find("NewFiles.BW"); new_files != files.end()) {
        package.has_new_files = true;
        package.new_files = new_files->second;
    }
    return package;
}

fuzz::PacketInput one_package() {
    fuzz::PacketInput input;
    input.dup_check = true;
    input.sort = true;
    input.packages = {package_input(monday(), 1)};
    return input;
}

fuzz::PacketInput two_packages() {
    fuzz::PacketInput input;
    input.dup_check = true;
    input.sort = true;
    input.new_files = true;
    Packet first = monday();
    first.new_files = testsupport::to_bytes("FILES.ZIP  A file.\r\n");
    Packet second = tuesday();
    second.new_files = testsupport::to_bytes("MORE.ZIP  Another file.\r\n");
    // The second is the newer: its descriptions win.
    input.packages = {package_input(first, 2), package_input(second, 0)};
    return input;
}

fuzz::PacketInput single_area() {
    fuzz::PacketInput input = two_packages();
    input.single_area = true;
    input.area = 1;
    return input;
}

fuzz::PacketInput without_reader_index() {
    fuzz::PacketInput input = two_packages();
    input.no_xti = true;
    input.new_files = false;
    input.packages[1].small_letters = true;
    return input;
}

// A MIX record reaching past its FTI, one for an unknown area, partial
// trailing records, an XTI of the wrong length and a second package whose INF
// lacks a whole header.
fuzz::PacketInput malformed() {
    fuzz::PacketInput input;
    input.dup_check = true;
    input.sort = true;
    Packet first_packet = monday();
    first_packet.xti = Bytes(3, 0);
    fuzz::PackageInput first = package_input(first_packet, 3);
    first.mix = testsupport::joined({first.mix,
                                     testsupport::mix_record({"1", 9, 9, 186}),
                                     testsupport::mix_record({"99", 1, 0, 0}),
                                     {'1'}});
    first.fti.push_back(0);
    first.inf.push_back(0);
    fuzz::PackageInput second = package_input(tuesday(), 0);
    second.inf.resize(1000);
    input.packages = {first, second};
    return input;
}

// A package of `kind` holding `members`, each of which is either a file or a
// link to another member (in ARJ stored with an extended header).
Bytes package_of(testsupport::ArchiveKind kind, const std::vector<testsupport::Member>& members) {
    std::vector<testsupport::Member> filled = members;
    for (testsupport::Member& member : filled) {
        if (!member.is_symlink) member.bytes = testsupport::to_bytes("data of " + member.name);
    }
    return testsupport::hand_archive(kind, filled);
}

struct Seed {
    std::string path;  // below the corpus folder: <target>/<name>
    Bytes bytes;
};

void add_packet_seeds(std::vector<Seed>& seeds) {
    const std::vector<std::pair<std::string, fuzz::PacketInput>> inputs = {
        {"one-package", one_package()},
        {"two-packages", two_packages()},
        {"single-area", single_area()},
        {"without-reader-index", without_reader_index()},
        {"malformed", malformed()}};
    for (const auto& [name, input] : inputs) {
        seeds.push_back({"packet/" + name, fuzz::encode_packet_input(input)});
    }
}

void add_listing_seeds(std::vector<Seed>& seeds) {
    using testsupport::ArchiveKind;
    const std::vector<testsupport::Member> safe = {
        {.name = "MYBBS.INF"}, {.name = "MYBBS.MIX"}, {.name = "sub/MYBBS.DAT"}};
    const std::vector<testsupport::Member> climbs_out = {{.name = "MYBBS.INF"},
                                                         {.name = "..\\..\\evil"}};
    seeds.push_back({"archive_listing/arj-safe", package_of(ArchiveKind::arj, safe)});
    seeds.push_back(
        {"archive_listing/arj-extended-headers",
         package_of(ArchiveKind::arj,
                    {{.name = "MYBBS.FTI", .is_symlink = true, .link_target = "MYBBS.DAT"},
                     {.name = "MYBBS.DAT"}})});
    seeds.push_back({"archive_listing/arj-climbs-out", package_of(ArchiveKind::arj, climbs_out)});
    seeds.push_back(
        {"archive_listing/arj-absolute", package_of(ArchiveKind::arj, {{.name = "/etc/evil"}})});
    seeds.push_back({"archive_listing/zip-safe", package_of(ArchiveKind::zip, safe)});
    seeds.push_back({"archive_listing/zip-climbs-out", package_of(ArchiveKind::zip, climbs_out)});
    seeds.push_back({"archive_listing/lha-safe", package_of(ArchiveKind::lha, safe)});
    seeds.push_back({"archive_listing/rar-safe", package_of(ArchiveKind::rar, safe)});
}

void add_text_seeds(std::vector<Seed>& seeds) {
    const std::vector<std::string> dates = {"01 Jan 97  12:34:56",         "00 Jan 94  00:00:00",
                                            "31 Dec 2002 23:59:59",        "1 jan 97 1:2:3",
                                            "15 Mar -5  -1:99:4294967296", ""};
    for (std::size_t i = 0; i < dates.size(); ++i) {
        seeds.push_back({"date_key/date-" + std::to_string(i), testsupport::to_bytes(dates[i])});
    }
    const std::vector<Bytes> texts = {
        testsupport::dat_text(k_hello),
        testsupport::dat_text(k_hello_again),
        testsupport::to_bytes(
            " \x01MSGID: 1:2/3 abc\r\n\x01PID: X\r Body with a control line\r\x01 inside.\r"),
        testsupport::to_bytes(" ---------- a long rule far from the end, then text " +
                              std::string(80, 'x') + "\r~~~ alternate tear\r"),
        testsupport::to_bytes(" \x01no CR at all"),
        testsupport::to_bytes(std::string(" text\0 after a NUL --- * Origin: x", 35))};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        seeds.push_back({"normalise_text/text-" + std::to_string(i), texts[i]});
    }
}

bool write_seed(const fs::path& corpus, const Seed& seed) {
    const fs::path path = corpus / seed.path;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "fuzz_make_seeds: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS-FOLDER\n");
        return 1;
    }
    std::vector<Seed> seeds;
    add_packet_seeds(seeds);
    add_listing_seeds(seeds);
    add_text_seeds(seeds);
    bool written = true;
    for (const Seed& seed : seeds) written = write_seed(argv[1], seed) && written;
    return written ? 0 : 1;
}
