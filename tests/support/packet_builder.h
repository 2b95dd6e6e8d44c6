// Whole Blue Wave packets built from short descriptions, laid out as a door writes them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"
#include "support/packet_records.h"

namespace testsupport {

struct Message {
    std::string from = "Jane Roe";
    std::string to = "All";
    std::string subject = "Hello";
    std::string date = "01 Jan 97  12:34:56";
    // Written after the leading space of the format (unless the packet's writer
    // leaves it out), with each '\n' turned into a CR.
    std::string text = "Hello there.\n";
    std::uint16_t msgnum = 1;
    std::uint16_t flags = 0;
    std::uint16_t replyto = 0;
    std::uint16_t replyat = 0;
    std::uint8_t xti_flags = 0;
    std::uint8_t xti_marks = 0;
    // Where netmail came from; 0 for echomail.
    std::uint16_t orig_zone = 0;
    std::uint16_t orig_net = 0;
    std::uint16_t orig_node = 0;
    // The DAT bytes exactly as given, in place of `text` (no space added, no
    // line ends changed): for texts no door would write.
    std::optional<Bytes> dat_bytes{};
    // The FTI's text length when it is to differ from the length of the text.
    std::optional<std::uint32_t> text_length{};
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
    // Some writers of today begin each text with its first character.
    bool leading_space = true;
    // Without an override the XTI holds each message's xti_flags and xti_marks.
    bool with_xti = true;
    std::optional<Bytes> xti{};
    // Written as "NewFiles.BW".
    std::optional<Bytes> new_files{};
    // Any further files (bulletins, a second INF), added as they are.
    FileSet extra_files{};
    // INF header fields that MGX carries unchanged and a reader may use.
    std::vector<std::string> reader_files{};  // readerfiles: welcome, news and goodbye screens
    std::uint16_t user_flags = 0x0008;        // GRAPHICS
    std::uint16_t netmail_flags = 0x0002;     // CRASH allowed
    std::uint8_t from_to_len = 35;
    std::uint8_t subject_len = 71;
};

// File name ("MYBBS.INF", ...) to contents. FTI blocks and DAT texts follow area order;
// MIX records exist only for areas with messages; personal counts compare `to` with the
// login and alias, ignoring case.
FileSet build_packet(const Packet& packet);

// The INF header fields of a packet description.
InfHeaderRecord inf_header_record(const Packet& packet);

// The FTI record of a message whose text lies at `text_offset` and is
// `text_length` bytes long.
FtiRecord fti_record_of(const Message& message, std::uint32_t text_offset,
                        std::uint32_t text_length);

// The DAT bytes of one message text: a space (with `leading_space`), then the
// text with CR line ends.
Bytes dat_text(const std::string& text, bool leading_space = true);

// A small packet: area 1 with one message to the user, area 2 with two others;
// `variant` goes into the texts, so that packets of one ID differ.
Packet small_packet(const std::string& id = "MYBBS", int variant = 0);

// A packet of one area, number `number` (echo tag AREA<number>), holding `messages`.
Packet one_area_packet(const std::string& number, std::vector<Message> messages);

// A message to `name` whose subject and text tell it apart, with its reader record.
Message message_to(const std::string& name, const std::string& text, std::uint8_t xti_flags = 0,
                   std::uint8_t xti_marks = 0);

}  // namespace testsupport
