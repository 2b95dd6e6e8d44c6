// Writes the seed corpus of every fuzz target into the folder given (the
// repository's fuzz/corpus): small well-formed inputs and a few of the
// malformed shapes the tests know, so each target starts from deep paths.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packet_input.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;

void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_text(Bytes& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0});
    }
}

void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Message {
    std::string to;
    std::string date;
    std::string text;
};

struct Area {
    std::string number;
    std::string title;
    std::vector<Message> messages;
};

// A packet as a door writes it: the areas' headers one after another, each
// MIX record pointing at its area's first, the texts behind each other.
fuzz::PackageInput package(const std::vector<Area>& areas, unsigned age_days) {
    fuzz::PackageInput out;
    out.inf_age_days = age_days;
    out.inf.assign(76, 0);
    put_text(out.inf, "John Doe", 43);
    put_text(out.inf, "Jd", 43);
    out.inf.resize(1230, 0);
    for (const Area& area : areas) {
        put_text(out.inf, area.number, 6);
        put_text(out.inf, area.title, 74);
        if (area.messages.empty()) continue;
        unsigned personal = 0;
        const auto first = static_cast<std::uint32_t>(out.fti.size());
        for (const Message& message : area.messages) {
            Bytes header;
            put_text(header, "Jane Roe", 36);
            put_text(header, message.to, 36);
            put_text(header, "Subject", 72);
            put_text(header, message.date, 20);
            put16(header, 1);
            put16(header, 0);
            put16(header, 0);
            put32(header, static_cast<std::uint32_t>(out.dat.size()));
            put32(header, static_cast<std::uint32_t>(message.text.size()));
            header.resize(186, 0);
            append(out.fti, header);
            append(out.dat, text_bytes(message.text));
            if (message.to == "John Doe") ++personal;
        }
        put_text(out.mix, area.number, 6);
        put16(out.mix, static_cast<unsigned>(area.messages.size()));
        put16(out.mix, personal);
        put32(out.mix, first);
    }
    return out;
}

// Reader records as a reader leaves them: some read, one already marked.
Bytes reader_index(const fuzz::PackageInput& package) {
    Bytes xti;
    for (std::size_t m = 0; m < package.fti.size() / 186; ++m) {
        xti.push_back(static_cast<std::uint8_t>(m % 3 == 0 ? 0x01 : 0x00));
        xti.push_back(static_cast<std::uint8_t>(m == 1 ? 0x08 : 0x00));
    }
    return xti;
}

const std::string k_hello = " Hello there.\r--- Reader 1.0\r * Origin: My BBS (1:2/3)\r";
const std::string k_hello_again =
    " Hello  there.\r... a tagline\r--- Reader 2.0\r * Origin: Other BBS (1:2/4)\r";

std::vector<Area> monday() {
    return {{"1",
             "General",
             {{"All", "02 Jan 97  12:00:00", k_hello},
              {"John Doe", "01 Jan 97  08:30:00", "\x01MSGID: 1\r Hi John.\r"},
              {"All", "01 Jan 97  09:00:00", k_hello_again}}},
            {"7", "Seven", {{"Jd", "31 Dec 96  23:59:59", " To the alias.\r"}}},
            {"12", "Empty", {}}};
}

std::vector<Area> tuesday() {
    return {
        {"07", "Seven (newer)", {{"All", "03 Jan 97  10:00:00", k_hello}}},
        {"1",
         "General (newer)",
         {{"All", "00 Jan 94  00:00:00", k_hello}, {"All", "01 Jan 2001 1:2:3", " Short date.\r"}}},
        {"30", "Thirty", {{"John Doe", "15 Mar 02  11:11:11", " Late.\r"}}}};
}

fuzz::PacketInput one_package() {
    fuzz::PacketInput input;
    input.dup_check = true;
    input.sort = true;
    fuzz::PackageInput first = package(monday(), 1);
    first.has_xti = true;
    first.xti = reader_index(first);
    input.packages = {first};
    return input;
}

fuzz::PacketInput two_packages() {
    fuzz::PacketInput input;
    input.dup_check = true;
    input.sort = true;
    input.new_files = true;
    fuzz::PackageInput first = package(monday(), 2);
    first.has_xti = true;
    first.xti = reader_index(first);
    first.has_new_files = true;
    first.new_files = text_bytes("FILES.ZIP  A file.\r\n");
    fuzz::PackageInput second = package(tuesday(), 0);  // newer: its descriptions win
    second.has_new_files = true;
    second.new_files = text_bytes("MORE.ZIP  Another file.\r\n");
    input.packages = {first, second};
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
    fuzz::PackageInput first = package(monday(), 3);
    put_text(first.mix, "1", 6);
    put16(first.mix, 9);
    put16(first.mix, 9);
    put32(first.mix, 186);
    put_text(first.mix, "99", 6);
    put16(first.mix, 1);
    put16(first.mix, 0);
    put32(first.mix, 0);
    first.mix.push_back('1');
    first.fti.push_back(0);
    first.inf.push_back(0);
    first.has_xti = true;
    first.xti = Bytes(3, 0);
    fuzz::PackageInput second = package(tuesday(), 0);
    second.inf.resize(1000);
    input.packages = {first, second};
    return input;
}

// ARJ blocks: 60 EA, the basic header's size, the basic header, its CRC, then
// extended headers up to a size of 0; the CRCs are not checked by the walker.
Bytes arj_block(const Bytes& basic, const Bytes& extended) {
    Bytes out{0x60, 0xEA};
    put16(out, static_cast<unsigned>(basic.size()));
    append(out, basic);
    put32(out, 0);
    if (!extended.empty()) {
        put16(out, static_cast<unsigned>(extended.size()));
        append(out, extended);
        put32(out, 0);
    }
    put16(out, 0);
    return out;
}

Bytes arj_basic(std::uint8_t type, const std::string& name, std::uint32_t data_size) {
    Bytes basic{30, 11, 1, 0, 0, 0, type, 0};
    put32(basic, 0);          // modified
    put32(basic, data_size);  // compressed size
    put32(basic, data_size);  // original size
    put32(basic, 0);          // CRC
    put16(basic, 0);          // filespec position
    put16(basic, 0x20);       // access mode
    put16(basic, 0);          // chapters
    basic.insert(basic.end(), name.begin(), name.end());
    basic.push_back(0);
    basic.push_back(0);  // comment
    return basic;
}

Bytes arj_archive(const std::vector<std::string>& names, bool with_extended) {
    Bytes out = arj_block(arj_basic(2, "PACKAGE.ARJ", 0), {});
    for (const std::string& name : names) {
        const Bytes data = text_bytes("data of " + name);
        append(out, arj_block(arj_basic(0, name, static_cast<std::uint32_t>(data.size())),
                              with_extended ? Bytes{'U', 0, 1, 2} : Bytes{}));
        append(out, data);
    }
    out.push_back(0x60);
    out.push_back(0xEA);
    put16(out, 0);
    return out;
}

// A ZIP of stored members: local headers, central directory, end record.
// The CRCs are not checked by the directory reader.
Bytes zip_archive(const std::vector<std::string>& names) {
    Bytes out;
    Bytes directory;
    for (const std::string& name : names) {
        const Bytes data = text_bytes("data of " + name);
        const auto offset = static_cast<std::uint32_t>(out.size());
        for (Bytes* header : {&out, &directory}) {
            const bool central = header == &directory;
            put32(*header, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(*header, 20);  // made by DOS
            put16(*header, 10);               // version needed
            put16(*header, 0);                // flags
            put16(*header, 0);                // stored
            put32(*header, 0);                // time and date
            put32(*header, 0);                // CRC
            put32(*header, static_cast<std::uint32_t>(data.size()));
            put32(*header, static_cast<std::uint32_t>(data.size()));
            put16(*header, static_cast<unsigned>(name.size()));
            put16(*header, 0);  // extra field
            if (central) {
                put32(*header, 0);     // comment, disk
                put16(*header, 0);     // internal attributes
                put32(*header, 0x20);  // external attributes
                put32(*header, offset);
            }
            header->insert(header->end(), name.begin(), name.end());
        }
        append(out, data);
    }
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    append(out, directory);
    put32(out, 0x06054b50);
    put32(out, 0);  // disks
    put16(out, static_cast<unsigned>(names.size()));
    put16(out, static_cast<unsigned>(names.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directory_offset);
    put16(out, 0);  // comment
    return out;
}

void write_seed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS-FOLDER\n");
        return 1;
    }
    const fs::path corpus = argv[1];

    const fs::path packet = corpus / "packet";
    write_seed(packet, "one-package", fuzz::encode_packet_input(one_package()));
    write_seed(packet, "two-packages", fuzz::encode_packet_input(two_packages()));
    write_seed(packet, "single-area", fuzz::encode_packet_input(single_area()));
    write_seed(packet, "without-reader-index", fuzz::encode_packet_input(without_reader_index()));
    write_seed(packet, "malformed", fuzz::encode_packet_input(malformed()));

    const fs::path listing = corpus / "archive_listing";
    write_seed(listing, "arj-safe",
               arj_archive({"MYBBS.INF", "MYBBS.MIX", "sub/MYBBS.DAT"}, false));
    write_seed(listing, "arj-extended-headers", arj_archive({"MYBBS.FTI"}, true));
    write_seed(listing, "arj-climbs-out", arj_archive({"MYBBS.INF", "..\\..\\evil"}, false));
    write_seed(listing, "arj-absolute", arj_archive({"/etc/evil"}, false));
    write_seed(listing, "zip-safe", zip_archive({"MYBBS.INF", "MYBBS.MIX", "sub/MYBBS.DAT"}));
    write_seed(listing, "zip-climbs-out", zip_archive({"MYBBS.INF", "../../evil"}));

    const fs::path date = corpus / "date_key";
    const std::vector<std::string> dates = {"01 Jan 97  12:34:56",         "00 Jan 94  00:00:00",
                                            "31 Dec 2002 23:59:59",        "1 jan 97 1:2:3",
                                            "15 Mar -5  -1:99:4294967296", ""};
    for (std::size_t i = 0; i < dates.size(); ++i) {
        write_seed(date, "date-" + std::to_string(i), text_bytes(dates[i]));
    }

    const fs::path text = corpus / "normalise_text";
    const std::vector<std::string> texts = {
        k_hello,
        k_hello_again,
        " \x01MSGID: 1:2/3 abc\r\n\x01PID: X\r Body with a control line\r\x01 inside.\r",
        " ---------- a long rule far from the end, then text " + std::string(80, 'x') +
            "\r~~~ alternate tear\r",
        std::string(" \x01no CR at all"),
        std::string(" text\0 after a NUL --- * Origin: x", 35)};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        write_seed(text, "text-" + std::to_string(i), text_bytes(texts[i]));
    }
    return 0;
}
