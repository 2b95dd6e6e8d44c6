// Writes the example packages: four days of Blue Wave mail from one BBS
// (packet ID DEMOBBS) around New Year, packed with the archivers a door
// would use, so that a new user can watch MGX merge them. The fourth day's
// package comes from the board's new door, which writes as the doors of
// today do. The packet files come from the test
// toolkit's packet builder. Usage: make_examples <directory>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// This is the stem of each packet file (DEMOBBS.INF, DEMOBBS.MIX and so on) and of the archives,
// where only the extension differs: DEMOBBS.MO1, DEMOBBS.TU2.
constexpr const char* k_packet_id = "DEMOBBS";
// A message whose `to` equals this name or the alias below, letter for letter, is flagged as
// personal in packet_of, so the examples must spell both names exactly so.
constexpr const char* k_login_name = "Kim Reader";
constexpr const char* k_alias_name = "Moonbeam";

// Area flags are single bits joined with |: netmail gets 0x0001 + 0x0008 + 0x0010 + 0x0020 =
// 0x0039, the local area 0x0021 and each echo area 0x0029.
constexpr std::uint16_t k_area_scanning = 0x0001;
constexpr std::uint16_t k_area_echo = 0x0008;
constexpr std::uint16_t k_area_netmail = 0x0010;
constexpr std::uint16_t k_area_post = 0x0020;

// Message flags are bits too; the netmail with the attached file carries both, 0x0011.
constexpr std::uint16_t k_fti_private = 0x0001;
constexpr std::uint16_t k_fti_file_attached = 0x0010;
constexpr std::uint8_t k_xti_read = 0x01;
constexpr std::uint8_t k_xti_replied = 0x02;
constexpr std::uint8_t k_xti_personal = 0x04;
// It has the same value as k_xti_replied but belongs in xti_marks, not in xti_flags. The two
// fields go to the builder separately, so swapping the constants would compile and still mean
// something else.
constexpr std::uint8_t k_xti_mark_reply = 0x02;

// Chooses the program and its arguments in pack(); a new value needs its own case there, or the
// program name stays empty.
enum class Packer { zip, arj, lha };

// The examples fill this by position, so the order of the members is part of how the constants
// further down are read.
struct Area {
    // Kept as text and compared as text with Message::area, so "1" and "01" would be two different
    // areas.
    std::string number;
    // The tag stays with an area when its number changes: MODEMS is number 20 until Wednesday and
    // 21 on Thursday.
    std::string echotag;
    std::string title;
    std::uint16_t flags = 0;
};

// The examples fill this by position and leave out the members at the end, which then take their
// defaults. A member added in the middle would shift the values after it, and two neighbours of
// the same type can be swapped without a compile error.
struct Message {
    // Must equal the number of an area in the same package, because packet_of picks messages by
    // this match alone.
    std::string area;
    std::uint16_t msgnum = 0;
    // The number of the message answered, 0 for none. That message need not be in the same
    // package, or in the examples at all: 2212 answers 2208, which no package holds.
    std::uint16_t replyto = 0;
    std::string from;
    std::string to;
    std::string subject;
    std::string date;                  // as the package's door writes it
    std::vector<std::string> kludges;  // without the leading ^A
    std::vector<std::string> body;
    std::string tagline;  // empty for none
    std::string tear;
    std::string origin;  // empty for local mail
    std::uint16_t flags = 0;
    // The sender's address in three parts. Only Tuesday's netmail fills it, with 1, 234, 5 for
    // 1:234/5, the address its INTL line gives as well.
    std::uint16_t orig_zone = 0, orig_net = 0, orig_node = 0;
    // The personal bit is not written here, since packet_of adds it from the addressee. Tuesday's
    // netmail to Kim is given k_xti_read and so ends up with 0x01 | 0x04 = 0x05.
    std::uint8_t xti_flags = 0;  // read state kept by the reader, when the package has an XTI
    std::uint8_t xti_marks = 0;
};

// One day's download. packet_of turns it into the builder's form, and write_package stages, stamps
// and packs the result.
struct Package {
    // Also names the stage directory, so it must differ between packages: a second package with
    // the same extension would replace the first one's archive.
    std::string extension;
    Packer packer = Packer::zip;
    std::chrono::sys_seconds stamp;  // the door's packing time, oldest package first
    // Every area listed here is passed on to the builder, with or without mail; Monday lists
    // netmail but has no message for it.
    std::vector<Area> areas;
    std::vector<Message> messages;  // in area order, as the door scanned them
    bool has_xti = false;
    // The old door begins each text with a space; the new one does not.
    bool leading_space = true;
    // The whole text of NewFiles.BW, with DOS line ends already in it.
    std::string new_files;  // empty for none
    // Files the door adds beside the packet files: bulletins, the welcome
    // screen, files attached to messages; and the names of those the INF
    // lists for the reader to show (readerfiles).
    std::vector<std::pair<std::string, std::string>> extra_files;
    // A name listed here needs its file in extra_files too, as this list carries names only.
    std::vector<std::string> reader_files;
};

// Takes the given hour and minute as UTC, with no time zone applied: at(1997y / December / 29, 7,
// 2) is 07:02 UTC on 29 December 1997. The result therefore does not depend on the machine's zone.
std::chrono::sys_seconds at(std::chrono::year_month_day day, int hour, int minute) {
    using namespace std::chrono;
    return sys_days{day} + hours{hour} + minutes{minute};
}

// Compares whole strings and minds upper and lower case. Mail to "Kim Reader" and to "Moonbeam"
// counts, mail to "All" does not.
bool addressed_to_user(const Message& message) {
    return message.to == k_login_name || message.to == k_alias_name;
}

// The text as an echomail reader gets it: control lines, the body, the
// tagline, the tear line and the origin line, each ended by a line break.
std::string message_text(const Message& message) {
    // With the kludge "PID: X", the body line "Hi", the tagline "T", the tear "D" and no origin,
    // the lines are ^APID: X, Hi, an empty line, "... T" and "--- D". The empty line comes from
    // the line break in front of the dots and is there only with a tagline. The tear line is
    // written in every case, and each kludge gets its ^A here, so the examples must not contain
    // one.
    std::string text;
    for (const std::string& line : message.kludges) text += "\x01" + line + "\n";
    for (const std::string& line : message.body) text += line + "\n";
    if (!message.tagline.empty()) text += "\n... " + message.tagline + "\n";
    text += "--- " + message.tear + "\n";
    if (!message.origin.empty()) text += " * Origin: " + message.origin + "\n";
    return text;
}

// The package as the packet builder takes it: the areas in INF order, each
// with its messages in the order the door scanned them. A door sets only the
// fields a reader needs in the INF header, leaving the rest 0.
testsupport::Packet packet_of(const Package& package) {
    testsupport::Packet packet;
    packet.id = k_packet_id;
    packet.login = k_login_name;
    packet.alias = k_alias_name;
    packet.sysop = "Pat Sysop";
    packet.system_name = "Demo Valley BBS";
    // These zeros are written out so that the packet does not take whatever values the builder's
    // Packet starts with.
    packet.user_flags = 0;
    packet.netmail_flags = 0;
    packet.from_to_len = 0;
    packet.subject_len = 0;
    packet.with_xti = package.has_xti;
    packet.leading_space = package.leading_space;
    packet.reader_files = package.reader_files;
    // The package keeps these files as a list, because write_package packs them in that order.
    // Here they are stored by name, so of two entries with one name the later would win.
    for (const auto& [name, text] : package.extra_files) {
        packet.extra_files[name] = Bytes(text.begin(), text.end());
    }
    // The areas lead and the message list is searched once for each of them. Messages thus end up
    // grouped by area however the package lists them, while those of one area keep their relative
    // order.
    for (const Area& area : package.areas) {
        testsupport::Area described{.number = area.number,
                                    .echotag = area.echotag,
                                    .title = area.title,
                                    .flags = area.flags};
        for (const Message& message : package.messages) {
            if (message.area != area.number) continue;
            described.messages.push_back(
                {.from = message.from,
                 .to = message.to,
                 .subject = message.subject,
                 .date = message.date,
                 .text = message_text(message),
                 .msgnum = message.msgnum,
                 .flags = message.flags,
                 .replyto = message.replyto,
                 // The reader flags the messages to the user as personal.
                 .xti_flags = static_cast<std::uint8_t>(
                     message.xti_flags | (addressed_to_user(message) ? k_xti_personal : 0)),
                 .xti_marks = message.xti_marks,
                 .orig_zone = message.orig_zone,
                 .orig_net = message.orig_net,
                 .orig_node = message.orig_node});
        }
        // Pushed even when no message matched, so that the packet still describes an area without
        // new mail.
        packet.areas.push_back(described);
    }
    // An empty text leaves the builder's field as it was, instead of handing over a file of no
    // bytes.
    if (!package.new_files.empty()) {
        packet.new_files = Bytes(package.new_files.begin(), package.new_files.end());
    }
    return packet;
}

// Binary mode keeps the DOS line ends and the record bytes as they are on every platform. If the
// file cannot be opened, the stream is already in a failed state, the write does nothing and the
// result is false.
bool write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// File times count on their own clock, whose epoch may differ from the system clock's, hence the
// conversion. A failure throws filesystem_error, which main reports.
void set_stamp(const fs::path& path, std::chrono::sys_seconds stamp) {
    fs::last_write_time(path, std::chrono::file_clock::from_sys(stamp));
}

// Packs the files of `stage` into `archive` the way each door's archiver is
// called; jlha stores names relative to its working directory, so every
// archiver runs inside the stage.
bool pack(const Package& package, const fs::path& stage, const std::vector<std::string>& names,
          const fs::path& archive) {
    // `names` are relative to the stage, while `archive` must be absolute, since the archiver
    // resolves both from inside the stage. Success takes two things: exit status 0 and an archive
    // that exists and is not empty. The size is asked for only once the file is known to exist,
    // because file_size throws on a missing one.
    std::string program;
    std::vector<std::string> args;
    switch (package.packer) {
        case Packer::zip:
            program = "zip";
            // -X leaves out extra file attributes such as the Unix owner, which a DOS door would
            // not have stored.
            args = {"-q", "-X", "-9", archive.string()};
            break;
        case Packer::arj:
            program = "arj";
            args = {"a", "-e", "-y", "-i", "-2d", archive.string()};
            break;
        case Packer::lha:
            program = "jlha";
            args = {"c1o7q", archive.string()};
            break;
    }
    // The members come last, after the archive's name, in all three command lines, and in the
    // order write_package chose.
    args.insert(args.end(), names.begin(), names.end());
    // The archiver's own output is discarded, so the messages below are all the user sees of a
    // failure.
    const int status = testsupport::run_child_program(program, args, stage.string(), 60,
                                                      platform::ChildOutput::discard);
    if (status != 0) {
        std::cerr << "make_examples: " << program << " ended with status " << status << "\n";
        return false;
    }
    // jlha reports success even when it wrote nothing.
    if (!fs::is_regular_file(archive) || fs::file_size(archive) == 0) {
        std::cerr << "make_examples: " << program << " wrote no " << archive.string() << "\n";
        return false;
    }
    return true;
}

// Builds the packet in memory, writes its files to a stage directory, packs them from there and
// removes the stage. The order matters for the times: the members are stamped before packing, so
// that the archive records the door's time, and the archive after it, since packing sets a new
// time on it.
bool write_package(const Package& package, const fs::path& directory) {
    const fs::path stage = directory / (std::string(".stage-") + package.extension);
    // An earlier run that stopped while writing may have left its stage behind; removing it first
    // means that each package starts from an empty directory.
    fs::remove_all(stage);
    fs::create_directories(stage);
    const testsupport::FileSet files = testsupport::build_packet(packet_of(package));

    // The members in the order a door adds them.
    const std::string id = k_packet_id;
    // The archive is given this explicit list and not the whole directory, which fixes the order
    // of its members.
    std::vector<std::string> names;
    // Files the builder did not make are passed over, such as the XTI of a package without one.
    for (const std::string& name : {id + ".INF", id + ".MIX", id + ".FTI", id + ".DAT", id + ".XTI",
                                    std::string("NewFiles.BW")}) {
        if (files.contains(name)) names.push_back(name);
    }
    // These follow the packet files in the order the package lists them. They went into the packet
    // in packet_of, so `files` is expected to hold each of them.
    for (const auto& [name, text] : package.extra_files) names.push_back(name);
    for (const std::string& name : names) {
        if (!write_file(stage / name, files.at(name))) {
            std::cerr << "make_examples: cannot write " << (stage / name).string() << "\n";
            return false;
        }
        // The INF's time decides which package's area descriptions win.
        set_stamp(stage / name, package.stamp);
    }

    // Made absolute because the archiver runs in the stage: a relative path such as
    // out/DEMOBBS.MO1 would be looked up below the stage directory.
    const fs::path archive =
        fs::absolute(directory / (std::string(k_packet_id) + "." + package.extension));
    // Both zip and arj add to an archive that already exists, so members of an earlier run could
    // stay in it. Removing a file that is not there is no error.
    fs::remove(archive);
    // The result is kept until the stage is gone, so that a failed archiver does not leave the
    // stage behind.
    const bool packed = pack(package, stage, names, archive);
    fs::remove_all(stage);
    if (!packed) return false;
    // One minute after its members, as if the door had taken that long to pack: Monday's files
    // carry 07:02 and its archive 07:03.
    set_stamp(archive, package.stamp + std::chrono::minutes{1});
    // The MIX holds one record of 14 bytes for each area with mail, so 42 bytes give 3. Monday's
    // line then reads "6 messages in 3 of 4 areas".
    const std::size_t areas_with_mail = files.at(id + ".MIX").size() / 14;
    std::cout << archive.filename().string() << ": " << package.messages.size() << " messages in "
              << areas_with_mail << " of " << package.areas.size() << " areas"
              << (package.has_xti ? ", XTI" : "")
              << (package.new_files.empty() ? "" : ", NewFiles.BW");
    for (const auto& [name, text] : package.extra_files) std::cout << ", " << name;
    std::cout << "\n";
    return true;
}

// These areas are copied into each package that lists them, so a change here reaches every day
// that uses the constant.
const Area k_netmail{"0", "NETMAIL", "Fidonet Netmail",
                     k_area_scanning | k_area_echo | k_area_netmail | k_area_post};
// Without the echo flag, as this mail does not leave the board; its messages have no origin line
// and no MSGID either.
const Area k_local{"1", "LOCAL", "Local Chit-Chat", k_area_scanning | k_area_post};
const Area k_bluewave{"12", "BLUEWAVE", "Blue Wave Offline Mail Support",
                      k_area_scanning | k_area_echo | k_area_post};
const Area k_modems{"20", "MODEMS", "Modems & High-Speed Comms",
                    k_area_scanning | k_area_echo | k_area_post};
// Same number and tag as k_modems, only the title is new. Wednesday uses it, and as its INF is
// later than Monday's and Tuesday's, a merge of the three has two titles to choose from.
const Area k_modems_renamed{"20", "MODEMS", "Modems, Comms & Telnet BBSing",
                            k_area_scanning | k_area_echo | k_area_post};
const Area k_retro{"33", "RETRO", "Retro Computing & Classic PCs",
                   k_area_scanning | k_area_echo | k_area_post};
// The new door numbers the areas by their place in the board's list, where
// the sysop has put TELNET before MODEMS: every later area moves up by one.
const Area k_telnet{"20", "TELNET", "Telnet BBSing", k_area_scanning | k_area_echo | k_area_post};
// Number 20 means MODEMS up to Wednesday and TELNET on Thursday, so a merge that went by number
// alone would mix two echoes. The unchanged tag is what links this entry to the earlier one.
const Area k_modems_moved{"21", "MODEMS", "Modems, Comms & Telnet BBSing",
                          k_area_scanning | k_area_echo | k_area_post};
const Area k_retro_moved{"34", "RETRO", "Retro Computing & Classic PCs",
                         k_area_scanning | k_area_echo | k_area_post};

// The message that the hub sends twice: once on Monday, once more on Tuesday
// after a rescan, with new kludge lines but the same text.
Message taglines_message(std::vector<std::string> kludges, std::uint16_t msgnum) {
    // Only the kludges and the message number differ between the two calls: 2211 on Monday and
    // 2214 on Tuesday. Whole texts compared byte for byte would therefore differ, while the lines
    // without ^A are the same. Any other difference added here would spoil the example of a
    // duplicate.
    return Message{"12",
                   msgnum,
                   0,
                   "George Lindqvist",
                   "All",
                   "Taglines file format",
                   "28 Dec 97  11:02:44",
                   std::move(kludges),
                   {"Hi all,", "", "Is the tagline file in Blue Wave just plain text, one tagline",
                    "per line? I have 2,000 of them in an old QWK reader's file and",
                    "would like to bring them across without retyping.", "", "George"},
                   "A clean desk is a sign of a full hard disk.",
                   "GoldED 2.50",
                   "Northern Lights BBS (1:234/40)"};
}

// The screen the reader shows when the packet opens (named in readerfiles):
// ANSI colours, as BBS screens were drawn, and DOS line ends.
std::string welcome_screen(const std::string& day) {
    // The sequence is kept in a std::string so that the + chain below starts with a string and not
    // with two literals, which cannot be added. 2J clears the screen, 1;36m and 1;33m set bright
    // cyan and bright yellow, 0;37m goes back to plain grey, and the closing 0m resets the colours
    // for whatever the reader draws next. Backslashes in the picture are doubled, so its columns
    // line up only when printed.
    const std::string esc = "\x1b[";
    return esc + "2J" + esc + "1;36m" +
           "  ____                         __     __    _ _             \r\n"
           " |  _ \\  ___ _ __ ___   ___    \\ \\   / /_ _| | | ___ _   _ \r\n"
           " | | | |/ _ \\ '_ ` _ \\ / _ \\    \\ \\ / / _` | | |/ _ \\ | | |\r\n"
           " | |_| |  __/ | | | | | (_) |    \\ V / (_| | | |  __/ |_| |\r\n"
           " |____/ \\___|_| |_| |_|\\___/      \\_/ \\__,_|_|_|\\___|\\__, |\r\n"
           "                                                     |___/ \r\n" +
           esc + "0;37m" + "\r\n" + esc + "1;33m" + "  Welcome back, Kim!" + esc + "0;37m" +
           "  Your mail of " + day +
           " from Demo Valley BBS (1:234/5).\r\n"
           "  Bulletins are in BLT1.TXT; the sysop is Pat.\r\n" +
           esc + "0m";
}

// Bulletin 1, the board's notice board; Wednesday's replaces Monday's.
const std::string k_bulletin_monday =
    "Demo Valley BBS - Bulletin 1: House rules and hours\r\n"
    "\r\n"
    "1. Use your real name in local areas; aliases are fine in echomail.\r\n"
    "2. Keep netmail short: it goes out over long distance.\r\n"
    "3. The board is up every day from 06:00 to 02:00. The hub calls at\r\n"
    "   04:30, so echomail written in the evening leaves the same night.\r\n";
// Packed under the same name as Monday's, BLT1.TXT, but with a notice put in before the rules, so
// the examples hold one file name with two contents.
const std::string k_bulletin_wednesday =
    "Demo Valley BBS - Bulletin 1: House rules and hours\r\n"
    "\r\n"
    "*** The board is down on New Year's Eve from 23:00 for a hard disk\r\n"
    "*** upgrade and a new mail door.\r\n"
    "\r\n"
    "1. Use your real name in local areas; aliases are fine in echomail.\r\n"
    "2. Keep netmail short: it goes out over long distance.\r\n"
    "3. The board is up every day from 06:00 to 02:00. The hub calls at\r\n"
    "   04:30, so echomail written in the evening leaves the same night.\r\n";

// The file attached to Pat's netmail of Tuesday.
const std::string k_door_help =
    "Offline mail on Demo Valley BBS\r\n"
    "\r\n"
    "1. From the main menu press O for the Blue Wave door.\r\n"
    "2. D downloads a packet of your new mail, DEMOBBS.<day><n>.\r\n"
    "3. Read and answer it offline; your reader writes DEMOBBS.NEW.\r\n"
    "4. U in the door uploads DEMOBBS.NEW; the door posts your replies.\r\n"
    "\r\n"
    "Several days of packets can be joined into one with MGX before you\r\n"
    "read them.\r\n";

// Thursday, New Year's Day: the first package of the board's new door, which
// numbers the areas by their place in the board's list, writes dates as
// "01-Jan-1998 00:05" and begins texts with their first character.
Package thursday_package() {
    using namespace std::chrono;
    Package thursday;
    // Two letters for the weekday and a digit that goes up with each package: MO1, TU2, WE3, TH4.
    thursday.extension = "TH4";
    thursday.packer = Packer::zip;
    thursday.stamp = at(1998y / January / 1, 7, 4);
    thursday.leading_space = false;
    // Six areas, of which netmail and BLUEWAVE have no mail today, so the report says 4 messages
    // in 4 of 6 areas.
    thursday.areas = {k_netmail, k_local, k_bluewave, k_telnet, k_modems_moved, k_retro_moved};
    // Message numbers run on although the areas have moved: 874 in area 21 answers 872, which
    // Wednesday's package has in area 20, and 57 in area 34 answers 54 from Tuesday's area 33. The
    // dates cannot be ordered as plain text, for "31-Dec-1997" would come after "01-Jan-1998".
    thursday.messages = {
        {"1",
         104,
         0,
         "Pat Sysop",
         "All",
         "Happy New Year, and a new door",
         "01-Jan-1998 00:05",
         {"PID: BWDoor/Linux 3.1"},
         {"Happy New Year, everybody! The board is back with a bigger disk",
          "and a new mail door. The door numbers the areas as the board",
          "lists them: the new Telnet BBSing area is 20, so modems moved",
          "to 21 and retro to 34. Your reader shows them under the new", "numbers."},
         "",
         "BWDoor/Linux 3.1",
         ""},
        {"20",
         1,
         0,
         "Sam Ferreira",
         "All",
         "First call over telnet",
         "01-Jan-1998 00:40",
         {"MSGID: 1:234/77 0b1f2f01", "PID: FreeMail 1.09"},
         {"Rang in the new year over telnet: connected at 00:30 and the",
          "whole packet came down before the modem would have finished", "the handshake."},
         "Backup not found: (A)bort (R)etry (P)anic",
         "FreeMail 1.09",
         "The Modem Shack (1:234/77)"},
        {"21",
         874,
         872,
         "Dale Hollis",
         "Kim Reader",
         "Re: V.34 at last",
         "31-Dec-1997 23:15",
         {"MSGID: 1:234/5 6d0e7f40", "REPLY: 1:234/5 6d0e7f31", "PID: Blue Wave/DOS v2.30"},
         {"Kim, one more for the init string: add &K3 if the modem drops",
          "the line on big packets. Happy New Year!"},
         "Dale's Desk: Where the coffee is always on.",
         "Blue Wave/DOS v2.30",
         "Demo Valley BBS - Springfield (1:234/5)"},
        {"34",
         57,
         54,
         "Rita Okafor",
         "George Lindqvist",
         "Re: Found a box of 5.25 disks",
         "01-Jan-1998 10:20",
         {"MSGID: 1:234/12 31a90d02", "REPLY: 1:234/40 31c5e9a0", "PID: OFFLINE 1.58"},
         {" GL> Mostly shareware games from 1988. Anybody interested?", "",
          "Yes! Keep them for me, I still have a 5.25 drive that works."},
         "I'm not a complete idiot... some parts are missing.",
         "OFFLINE 1.58",
         "Rita's Retreat (1:234/12)"},
    };
    thursday.reader_files = {"WELCOME.ANS"};
    // WELCOME.ANS is in three of the packages, each time with another day in its text, so the name
    // alone does not tell which screen it is.
    thursday.extra_files = {{"WELCOME.ANS", welcome_screen("New Year's Day")}};
    return thursday;
}

// The days build on each other: replies, the repeated message, the changed titles and the moved
// numbers all refer to an earlier package. When a message number or MSGID changes, the later days
// that quote it in replyto or REPLY must change with it.
std::vector<Package> example_packages() {
    using namespace std::chrono;
    Package monday;
    monday.extension = "MO1";
    // Between them the four packages use all three archivers: lha on Monday, arj on Tuesday and
    // zip on the last two days.
    monday.packer = Packer::lha;
    monday.stamp = at(1997y / December / 29, 7, 2);
    monday.areas = {k_netmail, k_local, k_bluewave, k_modems};
    // The numbers do not follow the dates: 101 is of 28 December and 102 of the 27th, and in area
    // 12 the last message, 2212, is the oldest. Sorting by date thus has a visible effect.
    monday.messages = {
        {"1",
         101,
         0,
         "Pat Sysop",
         "All",
         "Welcome to the new message bases",
         "28 Dec 97  21:14:00",
         {"PID: Blue Wave/DOS v2.30"},
         {"The new message base layout is live. Local chat is area 1, the",
          "Blue Wave support echo is area 12 and the modem echo is 20.",
          "Please keep Netmail short; it goes out over long distance."},
         "",
         "Blue Wave/DOS v2.30",
         ""},
        {"1",
         102,
         0,
         "Dale Hollis",
         "Kim Reader",
         "Saturday meet-up",
         "27 Dec 97  18:40:12",
         {"PID: Blue Wave/DOS v2.30"},
         {"Kim,", "", "Are you coming to the user meeting on Saturday? Bring the",
          "spare 14.4 if you still have it, Sam wants to try it.", "", "Dale"},
         "Dale's Desk: Where the coffee is always on.",
         "Blue Wave/DOS v2.30",
         ""},
        {"12",
         2210,
         0,
         "Rita Okafor",
         "All",
         "Packet size limits",
         "26 Dec 97  09:15:30",
         {"MSGID: 1:234/12 31a90c44", "PID: OFFLINE 1.58"},
         {"Does anybody know the largest packet the door will build? Mine",
          "stopped at about 600 KB last night and the rest waited for the", "next call."},
         "I'm not a complete idiot... some parts are missing.",
         "OFFLINE 1.58",
         "Rita's Retreat (1:234/12)"},
        taglines_message({"MSGID: 1:234/40 31c5e901", "PID: GoldED 2.50"}, 2211),
        {"12",
         2212,
         2208,
         "Sam Ferreira",
         "Kim Reader",
         "Re: Reader crashes on big packets",
         "25 Dec 97  22:10:05",
         {"MSGID: 1:234/77 0b1f2e3d", "REPLY: 1:234/5 5e7d2a10", "PID: FreeMail 1.09"},
         {" KR> The reader locks up when the packet has more than 3000", " KR> messages.", "",
          "Try the /M switch and give it more memory; it happened to me", "with 512 KB free."},
         "Backup not found: (A)bort (R)etry (P)anic",
         "FreeMail 1.09",
         "The Modem Shack (1:234/77)"},
        {"20",
         870,
         0,
         "Dale Hollis",
         "All",
         "V.34 at last",
         "27 Dec 97  20:20:20",
         {"MSGID: 1:234/5 6d0e7f11", "PID: Blue Wave/DOS v2.30"},
         {"The new V.34 modem arrived. 28,800 connect to the board on the",
          "first try; mail packets come down in a third of the time."},
         "Dale's Desk: Where the coffee is always on.",
         "Blue Wave/DOS v2.30",
         "Demo Valley BBS - Springfield (1:234/5)"},
    };
    // The bulletin is packed as well but not named here, so the INF lists only the welcome screen.
    monday.reader_files = {"WELCOME.ANS"};
    monday.extra_files = {{"WELCOME.ANS", welcome_screen("Monday")},
                          {"BLT1.TXT", k_bulletin_monday}};
    monday.new_files =
        "New files on Demo Valley BBS since 26 Dec 97\r\n"
        "\r\n"
        "Area 3 - Offline Mail Readers\r\n"
        "BWAVE230.ZIP   612,884  12-27-97  Blue Wave/DOS 2.30 offline mail reader\r\n"
        "BWTAGS.ZIP      41,201  12-28-97  2,000 taglines for Blue Wave\r\n";

    Package tuesday;
    tuesday.extension = "TU2";
    tuesday.packer = Packer::arj;
    tuesday.stamp = at(1997y / December / 30, 7, 5);
    // The only package with reader records. Merging the four therefore joins mail whose read state
    // is known with mail that has none.
    tuesday.has_xti = true;
    // This is the file that netmail 14 names in its text and announces with k_fti_file_attached;
    // the name must stay the same in both places.
    tuesday.extra_files = {{"DOORHELP.TXT", k_door_help}};
    tuesday.areas = {k_netmail, k_local, k_bluewave, k_modems, k_retro};
    // Messages that set reader flags must spell out the five numbers before them, even when these
    // are 0, because the members are filled by position: flags, zone, net, node, then xti_flags
    // and xti_marks. With the personal bit added, 2215 to Kim gets 0x04 with a reply mark, 871 to
    // Dale stays at 0x03, and 55 to Moonbeam gets 0x04 without setting anything.
    tuesday.messages = {
        {"0",
         14,
         0,
         "Pat Sysop",
         "Kim Reader",
         "Your upload credit",
         "29 Dec 97  23:50:00",
         {"INTL 1:234/5 1:234/5", "MSGID: 1:234/5 6d0e7f20", "PID: Blue Wave/DOS v2.30"},
         {"Kim,", "", "Thanks for the uploads this week. Your download credit is now",
          "2 MB a day; netmail credit is 50 messages.", "",
          "You asked how to set up the door for offline mail: the guide is",
          "attached to this message (DOORHELP.TXT).", "", "Pat"},
         "",
         "Blue Wave/DOS v2.30",
         "",
         k_fti_private | k_fti_file_attached,
         1,
         234,
         5,
         k_xti_read,
         0},
        {"12",
         2213,
         2210,
         "Kim Reader",
         "Rita Okafor",
         "Re: Packet size limits",
         "29 Dec 97  19:45:10",
         {"MSGID: 1:234/5.3 2c44d019", "REPLY: 1:234/12 31a90c44", "PID: Blue Wave/DOS v2.30"},
         {" RO> Does anybody know the largest packet the door will build?", "",
          "It is set in the door's configuration, 500 KB here unless you ask", "Pat for more."},
         "Moonbeam's tagline: out of order, back in five.",
         "Blue Wave/DOS v2.30",
         "Demo Valley BBS - Springfield (1:234/5)",
         0,
         0,
         0,
         0,
         k_xti_read,
         0},
        taglines_message({"MSGID: 1:234/40 7a10ee02", "PID: GoldED 2.50", "TID: FastEcho 1.45"},
                         2214),
        {"12",
         2215,
         2213,
         "Rita Okafor",
         "Kim Reader",
         "Re: Packet size limits",
         "30 Dec 97  06:01:00",
         {"MSGID: 1:234/12 31a90c77", "REPLY: 1:234/5.3 2c44d019", "PID: OFFLINE 1.58"},
         {" KR> It is set in the door's configuration, 500 KB here", "",
          "Thanks Kim, I have asked Pat to raise it."},
         "I'm not a complete idiot... some parts are missing.",
         "OFFLINE 1.58",
         "Rita's Retreat (1:234/12)",
         0,
         0,
         0,
         0,
         0,
         k_xti_mark_reply},
        {"20",
         871,
         870,
         "Rita Okafor",
         "Dale Hollis",
         "Re: V.34 at last",
         "29 Dec 97  12:00:00",
         {"MSGID: 1:234/12 31a90c60", "REPLY: 1:234/5 6d0e7f11", "PID: OFFLINE 1.58"},
         {" DH> 28,800 connect to the board on the first try", "",
          "Lucky you. Mine falls back to 21,600 whenever it rains."},
         "I'm not a complete idiot... some parts are missing.",
         "OFFLINE 1.58",
         "Rita's Retreat (1:234/12)",
         0,
         0,
         0,
         0,
         k_xti_read | k_xti_replied,
         0},
        {"33",
         55,
         0,
         "Sam Ferreira",
         "Moonbeam",
         "Your XT restoration",
         "29 Dec 97  16:20:00",
         {"MSGID: 1:234/77 0b1f2e90", "PID: FreeMail 1.09"},
         {"Moonbeam,", "", "I found a spare 8088 motherboard in the garage, yours if the",
          "XT still needs one. It has the 640 KB upgrade."},
         "Backup not found: (A)bort (R)etry (P)anic",
         "FreeMail 1.09",
         "The Modem Shack (1:234/77)"},
        {"33",
         54,
         0,
         "George Lindqvist",
         "All",
         "Found a box of 5.25 disks",
         "28 Dec 97  14:00:00",
         {"MSGID: 1:234/40 31c5e9a0", "PID: GoldED 2.50"},
         {"Cleaning the attic I found forty 360 KB disks, most of them still",
          "readable. Mostly shareware games from 1988. Anybody interested?"},
         "A clean desk is a sign of a full hard disk.",
         "GoldED 2.50",
         "Northern Lights BBS (1:234/40)"},
    };

    Package wednesday;
    wednesday.extension = "WE3";
    wednesday.packer = Packer::zip;
    wednesday.stamp = at(1997y / December / 31, 7, 1);
    wednesday.areas = {k_netmail, k_local, k_bluewave, k_modems_renamed, k_retro};
    // Message 873 stands before 872, which is a day older and has the lower number, so here too
    // neither the numbers nor the dates follow the scan order.
    wednesday.messages = {
        {"1",
         103,
         0,
         "Pat Sysop",
         "All",
         "Board down on New Year's Eve",
         "30 Dec 97  22:00:00",
         {"PID: Blue Wave/DOS v2.30"},
         {"The board will be down on New Year's Eve from 23:00 for a hard",
          "disk upgrade and a new mail door. Mail that arrives meanwhile", "waits at the hub."},
         "",
         "Blue Wave/DOS v2.30",
         ""},
        {"20",
         873,
         0,
         "Sam Ferreira",
         "All",
         "Telnet BBSing is here",
         "30 Dec 97  20:00:00",
         {"MSGID: 1:234/77 0b1f2ea1", "PID: FreeMail 1.09"},
         {"Pat says the board will take telnet calls next month, so the",
          "echo gets a wider name. Modem talk stays welcome, of course."},
         "Backup not found: (A)bort (R)etry (P)anic",
         "FreeMail 1.09",
         "The Modem Shack (1:234/77)"},
        {"20",
         872,
         871,
         "Dale Hollis",
         "Kim Reader",
         "Re: V.34 at last",
         "29 Dec 97  21:30:00",
         {"MSGID: 1:234/5 6d0e7f31", "REPLY: 1:234/12 31a90c60", "PID: Blue Wave/DOS v2.30"},
         {"Kim, you asked about the init string: AT&F&C1&D2S95=47 works", "for me with this one."},
         "Dale's Desk: Where the coffee is always on.",
         "Blue Wave/DOS v2.30",
         "Demo Valley BBS - Springfield (1:234/5)"},
        {"33",
         56,
         55,
         "Kim Reader",
         "Sam Ferreira",
         "Re: Your XT restoration",
         "30 Dec 97  08:00:00",
         {"MSGID: 1:234/5.3 2c44d0a2", "REPLY: 1:234/77 0b1f2e90", "PID: Blue Wave/DOS v2.30"},
         {" SF> I found a spare 8088 motherboard in the garage", "",
          "Yes please! I will pick it up at the meeting on Saturday."},
         "Moonbeam's tagline: out of order, back in five.",
         "Blue Wave/DOS v2.30",
         "Demo Valley BBS - Springfield (1:234/5)"},
    };
    wednesday.reader_files = {"WELCOME.ANS"};
    wednesday.extra_files = {{"WELCOME.ANS", welcome_screen("Wednesday")},
                             {"BLT1.TXT", k_bulletin_wednesday}};
    wednesday.new_files =
        "New files on Demo Valley BBS since 30 Dec 97\r\n"
        "\r\n"
        "Area 7 - Communications\r\n"
        "TERMINAT.ZIP   402,118  12-30-97  Terminate 4.00 terminal program\r\n";

    // Oldest first. The merge order does not hang on this, as each file gets its package's own
    // stamp; it only sets the order in which the archives are written and reported.
    return {monday, tuesday, wednesday, thursday_package()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_examples <directory>\n";
        return 1;
    }
    // Most file system calls in write_package are the throwing kind, so a full disk or a directory
    // without write permission ends up in the handler below with the path in its message.
    try {
        const fs::path directory = argv[1];
        // A directory that already exists is no error, so the examples can be written again over
        // an earlier set.
        fs::create_directories(directory);
        for (const Package& package : example_packages()) {
            // write_package has already printed the reason. The run stops at the first failure and
            // leaves the archives finished before it in place.
            if (!write_package(package, directory)) return 1;
        }
    } catch (const fs::filesystem_error& error) {
        std::cerr << "make_examples: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
