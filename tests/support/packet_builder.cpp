/*
 * Turns short packet descriptions into the bytes of a packet's files. build_packet walks the areas
 * once and grows the INF, MIX, FTI, DAT and XTI buffers side by side, so the size a buffer has
 * reached is the offset stored for what is appended next. Offsets must therefore be taken before
 * the append they describe. The record layouts come from the encoders in packet_records, to which
 * the descriptions are passed as plain records. The remaining functions prepare descriptions with
 * ready contents for build_packet.
 */
#include "support/packet_builder.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace testsupport {
namespace {

// Readers cut trailing blanks from FTI names before they compare them.
bool same_name(std::string_view a, std::string_view b) {
    // Only the first name is trimmed, so the message's name must be passed first: "johnny " then
    // matches the alias "Johnny".
    while (!a.empty() && a.back() == ' ') {
        a.remove_suffix(1);
    }
    // An empty second name matches nothing; otherwise a packet without an alias would count
    // messages to a blank name as personal.
    return !b.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can have.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

Bytes dat_text(const std::string& text, bool leading_space) {
    Bytes bytes;
    if (leading_space) bytes.push_back(' ');
    for (char c : text) {
        bytes.push_back(c == '\n' ? std::uint8_t{'\r'} : static_cast<std::uint8_t>(c));
    }
    return bytes;
}

InfHeaderRecord inf_header_record(const Packet& packet) {
    // The version and the four record lengths are not set here and keep the defaults of
    // InfHeaderRecord.
    InfHeaderRecord header;
    header.login = packet.login;
    header.alias = packet.alias;
    header.sysop = packet.sysop;
    header.system_name = packet.system_name;
    header.packet_id = packet.id;
    header.user_flags = packet.user_flags;
    header.netmail_flags = packet.netmail_flags;
    header.from_to_len = packet.from_to_len;
    header.subject_len = packet.subject_len;
    header.reader_files = packet.reader_files;
    return header;
}

FtiRecord fti_record_of(const Message& message, std::uint32_t text_offset,
                        std::uint32_t text_length) {
    // Values are matched by position; swapping neighbours of one type, such as msgnum and replyto,
    // would still compile.
    return {message.from,      message.to,       message.subject,  message.date, message.msgnum,
            message.replyto,   message.replyat,  text_offset,      text_length,  message.flags,
            message.orig_zone, message.orig_net, message.orig_node};
}

FileSet build_packet(const Packet& packet) {
    Bytes inf = inf_header(inf_header_record(packet));
    Bytes mix, fti, dat, xti;

    for (const Area& area : packet.areas) {
        // Written before the check for messages, so an empty area is still listed in the INF.
        append(inf,
               inf_area({area.number, area.echotag, area.title, area.flags, area.network_type}));
        if (area.messages.empty()) {
            continue;
        }
        // The offset is taken before this area's headers are appended: after two earlier messages
        // it is 2 * 186 = 372.
        MixRecord record{area.number, static_cast<std::uint16_t>(area.messages.size()), 0,
                         static_cast<std::uint32_t>(fti.size())};
        for (const Message& message : area.messages) {
            if (same_name(message.to, packet.login) || same_name(message.to, packet.alias)) {
                ++record.personal_count;
            }
            const Bytes text = message.dat_bytes ? *message.dat_bytes
                                                 : dat_text(message.text, packet.leading_space);
            // An overridden length changes the header only; the whole text still goes into the
            // DAT, so later offsets stay true.
            append(fti, fti_record(fti_record_of(message, static_cast<std::uint32_t>(dat.size()),
                                                 message.text_length.value_or(
                                                     static_cast<std::uint32_t>(text.size())))));
            append(dat, text);
            xti.push_back(message.xti_flags);
            xti.push_back(message.xti_marks);
        }
        // Appended after the loop because personal_count is final only then.
        append(mix, mix_record(record));
    }

    // Extra files go in first, so a generated file replaces an extra one of the same name.
    FileSet files = packet.extra_files;
    files[packet.id + ".INF"] = std::move(inf);
    files[packet.id + ".MIX"] = std::move(mix);
    files[packet.id + ".FTI"] = std::move(fti);
    files[packet.id + ".DAT"] = std::move(dat);
    if (packet.xti) {
        files[packet.id + ".XTI"] = *packet.xti;
    } else if (packet.with_xti) {
        files[packet.id + ".XTI"] = std::move(xti);
    }
    if (packet.new_files) {
        files["NewFiles.BW"] = *packet.new_files;
    }
    return files;
}

Packet one_area_packet(const std::string& number, std::vector<Message> messages) {
    Packet packet;
    packet.areas = {
        Area{.number = number, .echotag = "AREA" + number, .messages = std::move(messages)}};
    return packet;
}

Packet small_packet(const std::string& id, int variant) {
    Packet packet;
    packet.id = id;
    Area general;
    general.number = "1";
    Message personal;
    // Equals the default login, which makes build_packet count this message as personal.
    personal.to = "John Doe";
    personal.text = "Hello John, message " + std::to_string(variant) + ".\n";
    general.messages = {personal};
    Area fido;
    fido.number = "2";
    fido.echotag = "FIDO";
    fido.title = "Fido chat";
    Message a;
    a.text = "First of package " + std::to_string(variant) + "\n";
    Message b;
    b.text = "Second of package " + std::to_string(variant) + "\n";
    b.date = "02 Feb 98  01:02:03";
    fido.messages = {a, b};
    packet.areas = {general, fido};
    return packet;
}

Message message_to(const std::string& name, const std::string& text, std::uint8_t xti_flags,
                   std::uint8_t xti_marks) {
    Message message;
    message.to = name;
    message.text = text;
    // Texts that share their first ten characters get the same subject.
    message.subject = "About " + text.substr(0, 10);
    message.xti_flags = xti_flags;
    message.xti_marks = xti_marks;
    return message;
}

}  // namespace testsupport
