// What a run shows and logs, with the figures that differ between machines
// (date, time, free memory, free disk) replaced by placeholders.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace e2e {

// Replaces the run of characters of `allowed` that follows each `marker` by `placeholder`.
inline std::string replace_after(const std::string& text, const std::string& marker,
                                 const std::string& allowed, const std::string& placeholder) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t found = text.find(marker, at);
        if (found == std::string::npos) break;
        const std::size_t start = found + marker.size();
        std::size_t end = start;
        while (end < text.size() && allowed.find(text[end]) != std::string::npos) ++end;
        out += text.substr(at, start - at) + placeholder;
        at = end;
    }
    return out + text.substr(at);
}

inline std::string normalised(const std::string& text) {
    std::string out = replace_after(text, "Start at ", "0123456789/", "<date>");
    out = replace_after(out, "Start at <date>, ", "0123456789:", "<time>");
    out = replace_after(out, "Free memory = ", "0123456789", "<n>");
    return replace_after(out, "FreeDisk = ", "0123456789", "<n>");
}

// What a program wrote to a terminal, with the terminal's CR before each line
// feed taken out again, so it reads as the program wrote it.
inline std::string terminal_text(const testsupport::RunResult& run) {
    const std::string shown = run.output_text();
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') continue;
        text.push_back(shown[i]);
    }
    return text;
}

// Options that give the program a terminal, where progress lines are shown.
inline testsupport::RunOptions on_terminal(testsupport::RunOptions options = {}) {
    options.terminal = true;
    return options;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether a run left `name` behind (a listing as RunResult::files gives it).
inline bool holds(const std::vector<std::string>& files, const std::string& name) {
    return std::find(files.begin(), files.end(), name) != files.end();
}

// The console lines every run starts with.
inline const char* const k_console_start =
    "MGX 1.20 - merges Blue Wave mail packets\n\nFree memory = <n>\n";

// A small packet: area 1 with one message to the user, area 2 with two others.
inline testsupport::Packet small_packet(const std::string& id = "MYBBS", int variant = 0) {
    testsupport::Packet packet;
    packet.id = id;
    testsupport::Area general;
    general.number = "1";
    testsupport::Message personal;
    personal.to = "John Doe";
    personal.text = "Hello John, message " + std::to_string(variant) + ".\n";
    general.messages = {personal};
    testsupport::Area fido;
    fido.number = "2";
    fido.echotag = "FIDO";
    fido.title = "Fido chat";
    testsupport::Message a;
    a.text = "First of package " + std::to_string(variant) + "\n";
    testsupport::Message b;
    b.text = "Second of package " + std::to_string(variant) + "\n";
    b.date = "02 Feb 98  01:02:03";
    fido.messages = {a, b};
    packet.areas = {general, fido};
    return packet;
}

// Sets a file's modification time to `seconds` after an arbitrary fixed moment,
// which fixes the order in which packages are merged (oldest first).
inline void set_age(const std::filesystem::path& path, int seconds) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type(std::chrono::seconds(1700000000 + seconds)));
}

// Text with every "Request = <figure>" replaced, for runs whose request
// figures depend on how earlier packages compressed.
inline std::string without_requests(const std::string& text) {
    return replace_after(text, "Request = ", "0123456789", "<r>");
}

// The modification time `seconds` after 13 Sep 2020 12:26:40 UTC, a moment every
// archiver can store; an even count of seconds survives the 2-second DOS stamp.
inline std::filesystem::file_time_type stamp_time(int seconds) {
    return std::filesystem::file_time_type(std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1600000000 + seconds))));
}

// Packs files as put_package does, with every member last changed at stamp_time(stamp):
// ZIP, ARJ and LHA store that time and the unpacker restores it, so it becomes the
// stamp of the unpacked INF. A RAR package is made by hand and keeps its fixed 1997 stamp.
inline std::filesystem::path put_stamped_package(const testsupport::MgxTestDir& dir,
                                                 testsupport::ArchiveKind kind,
                                                 const std::string& name,
                                                 const testsupport::FileSet& files, int stamp) {
    using testsupport::ArchiveKind;
    const std::filesystem::path archive = dir.work() / name;
    if (kind == ArchiveKind::rar) {
        testsupport::write_file(archive, testsupport::hand_rar(testsupport::members_of(files)));
        return archive;
    }
    const std::filesystem::path stage = dir.root() / ("stage-" + name);
    std::filesystem::remove_all(stage);
    testsupport::write_files(stage, files);
    std::vector<std::string> args;
    for (const auto& [member, bytes] : files) {
        std::filesystem::last_write_time(stage / member, stamp_time(stamp));
        args.push_back(member);
    }
    std::string program = "/usr/bin/zip";
    std::vector<std::string> head = {"-j", "-q", "-X", "out"};
    if (kind == ArchiveKind::arj) {
        program = "/usr/bin/arj";
        head = {"a", "-e", "-y", "-i", "-2d", "out"};
    } else if (kind == ArchiveKind::lha) {
        program = "/usr/bin/jlha";
        head = {"c1o7q", "out"};
    }
    args.insert(args.begin(), head.begin(), head.end());
    testsupport::run_program_in(stage, program, args);
    // zip and arj add their own extension to the name they are given.
    for (const char* made : {"out", "out.zip", "out.arj"}) {
        if (std::filesystem::exists(stage / made)) std::filesystem::rename(stage / made, archive);
    }
    EXPECT_TRUE(std::filesystem::exists(archive)) << program << " made no " << name;
    std::filesystem::remove_all(stage);
    return archive;
}

// Every file of the merged package, unpacked with the real reader for kind.
inline testsupport::FileSet read_merged_package(const testsupport::MgxTestDir& dir,
                                                testsupport::ArchiveKind kind,
                                                const std::string& name = "MYBBS.000") {
    const std::filesystem::path out = dir.root() / "merged";
    std::filesystem::remove_all(out);
    const testsupport::RunResult unpacked = testsupport::extract_archive(kind, dir.work() / name, out);
    EXPECT_EQ(unpacked.exit_status, 0) << unpacked.output_text() << unpacked.errors_text();
    testsupport::FileSet files;
    for (const std::string& file : testsupport::list_tree(out)) {
        files[file] = testsupport::read_file(out / file);
    }
    return files;
}

// Bytes one after another.
inline testsupport::Bytes joined(std::initializer_list<testsupport::Bytes> parts) {
    testsupport::Bytes all;
    for (const testsupport::Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// FTI record k of an FTI file, with `shift` added to its text offset.
inline testsupport::Bytes fti_at(const testsupport::Bytes& fti, std::size_t k,
                                 std::uint32_t shift = 0) {
    const auto start = fti.begin() + static_cast<std::ptrdiff_t>(k * testsupport::k_fti_record_size);
    testsupport::Bytes record(start, start + static_cast<std::ptrdiff_t>(testsupport::k_fti_record_size));
    testsupport::put_le32(record, 170, testsupport::get_le32(record, 170) + shift);
    return record;
}

inline testsupport::Bytes slice(const testsupport::Bytes& bytes, std::size_t offset,
                                std::size_t length) {
    return testsupport::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                              bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// The 1230-byte header of a packet's INF, and its area record k.
inline testsupport::Bytes inf_header_of(const testsupport::FileSet& packet,
                                        const std::string& id = "MYBBS") {
    return slice(packet.at(id + ".INF"), 0, testsupport::k_inf_header_size);
}
inline testsupport::Bytes inf_area_at(const testsupport::FileSet& packet, std::size_t k,
                                      const std::string& id = "MYBBS") {
    return slice(packet.at(id + ".INF"), testsupport::k_inf_header_size + 80 * k, 80);
}

// A message to `name` whose subject and text tell it apart, with its XTI record.
inline testsupport::Message message_to(const std::string& name, const std::string& text,
                               std::uint8_t xti_flags = 0, std::uint8_t xti_marks = 0) {
    testsupport::Message message;
    message.to = name;
    message.text = text;
    message.subject = "About " + text.substr(0, 10);
    message.xti_flags = xti_flags;
    message.xti_marks = xti_marks;
    return message;
}

// Packs packet i as <id>.SU<i+1> with INF stamp inf_stamps[i], the package files
// getting ascending times so that they are merged in the order given.
inline void put_packages(const testsupport::MgxTestDir& dir,
                         const std::vector<testsupport::FileSet>& packets,
                         const std::vector<int>& inf_stamps,
                         testsupport::ArchiveKind kind = testsupport::ArchiveKind::zip,
                         const std::string& id = "MYBBS") {
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::string name = id + ".SU" + std::to_string(i + 1);
        const auto path = put_stamped_package(dir, kind, name, packets[i], inf_stamps[i]);
        std::filesystem::last_write_time(path, stamp_time(100000 + 100 * static_cast<int>(i)));
    }
}

}  // namespace e2e
