#include "support/packet_builder.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "support/packet_records.h"

namespace testsupport {
namespace {

// Readers cut trailing blanks from FTI names before they compare them.
bool same_name(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') {
        a.remove_suffix(1);
    }
    return !b.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

Bytes dat_text(const std::string& text) {
    Bytes bytes{' '};
    for (char c : text) {
        bytes.push_back(c == '\n' ? std::uint8_t{'\r'} : static_cast<std::uint8_t>(c));
    }
    return bytes;
}

FileSet build_packet(const Packet& packet) {
    InfHeaderRecord header;
    header.login = packet.login;
    header.alias = packet.alias;
    header.sysop = packet.sysop;
    header.system_name = packet.system_name;
    header.packet_id = packet.id;
    Bytes inf = inf_header(header);
    Bytes mix, fti, dat, xti;

    for (const Area& area : packet.areas) {
        append(inf, inf_area({area.number, area.echotag, area.title, area.flags,
                              area.network_type}));
        if (area.messages.empty()) {
            continue;
        }
        MixRecord record{area.number, static_cast<std::uint16_t>(area.messages.size()), 0,
                         static_cast<std::uint32_t>(fti.size())};
        for (const Message& message : area.messages) {
            if (same_name(message.to, packet.login) || same_name(message.to, packet.alias)) {
                ++record.personal_count;
            }
            const Bytes text = dat_text(message.text);
            append(fti, fti_record({message.from, message.to, message.subject, message.date,
                                    message.msgnum, message.replyto, message.replyat,
                                    static_cast<std::uint32_t>(dat.size()),
                                    static_cast<std::uint32_t>(text.size()), message.flags}));
            append(dat, text);
            xti.push_back(message.xti_flags);
            xti.push_back(message.xti_marks);
        }
        append(mix, mix_record(record));
    }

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

}  // namespace testsupport
