// Whole Blue Wave packets built from short descriptions, laid out as a door writes them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"

namespace testsupport {

struct Message {
    std::string from = "Jane Roe";
    std::string to = "All";
    std::string subject = "Hello";
    std::string date = "01 Jan 97  12:34:56";
    // Written after the mandatory leading space, with each '\n' turned into a CR.
    std::string text = "Hello there.\n";
    std::uint16_t msgnum = 1;
    std::uint16_t flags = 0;
    std::uint16_t replyto = 0;
    std::uint16_t replyat = 0;
    std::uint8_t xti_flags = 0;
    std::uint8_t xti_marks = 0;
};

struct Area {
    std::string number = "1";
    std::string echotag = "GENERAL";
    std::string title = "General chat";
    std::uint16_t flags = 0x0028;  // INF_ECHO | INF_POST
    std::uint8_t network_type = 0;
    std::vector<Message> messages{};
};

struct Packet {
    std::string id = "MYBBS";
    std::string login = "John Doe";
    std::string alias{};
    std::string sysop = "Sam Sysop";
    std::string system_name = "My BBS";
    std::vector<Area> areas{};
    // Without an override the XTI holds each message's xti_flags and xti_marks.
    bool with_xti = true;
    std::optional<Bytes> xti{};
    // Written as "NewFiles.BW".
    std::optional<Bytes> new_files{};
    // Any further files (bulletins, a second INF), added as they are.
    FileSet extra_files{};
};

// File name ("MYBBS.INF", ...) to contents. FTI blocks and DAT texts follow area order;
// MIX records exist only for areas with messages; personal counts compare `to` with the
// login and alias, ignoring case.
FileSet build_packet(const Packet& packet);

// The DAT bytes of one message text: a space, then the text with CR line ends.
Bytes dat_text(const std::string& text);

}  // namespace testsupport
