// What a run shows and logs, with the figures that differ between machines
// (date, time, free memory, free disk) replaced by placeholders.
#pragma once

#include <regex>
#include <string>

#include "support/packet_builder.h"

namespace e2e {

inline std::string normalised(const std::string& text) {
    std::string out = std::regex_replace(
        text, std::regex("Start at [0-9]{2}/[0-9]{2}/[0-9]{2}, [0-9]{2}:[0-9]{2}:[0-9]{2}"),
        "Start at <date>, <time>");
    out = std::regex_replace(out, std::regex("Free memory = [0-9]+"), "Free memory = <n>");
    out = std::regex_replace(out, std::regex("FreeDisk = [0-9]+"), "FreeDisk = <n>");
    return out;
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

}  // namespace e2e
