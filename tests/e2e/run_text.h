// What a run shows and logs, with the figures that differ between machines
// (date, time, free memory, free disk) replaced by placeholders.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "support/packet_builder.h"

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

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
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

}  // namespace e2e
