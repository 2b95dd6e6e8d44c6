/*
 * Builds synthetic mail from fixed word lists and one seeded generator. make_packets goes area by
 * area: it adds the area to every packet, then writes its messages, each with a new body or one
 * kept from earlier in that area, and gives each to a packet by its place in the area. The text
 * builders put the message's own control lines and closing lines around the body, so two copies
 * share only the body. All choices draw from the same generator, so adding, dropping or moving one
 * draw changes the mail after it.
 */
#include "corpus.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>

namespace bench {

namespace {

// Each word must start with a lower-case letter, since prose makes capitals by arithmetic on it.
// The array size must match the entries: too few would leave empty words, and prose writes to
// word[0].
constexpr std::array<std::string_view, 96> k_words = {
    "the",        "a",       "and",     "of",      "to",       "in",      "is",       "it",
    "that",       "was",     "for",     "on",      "with",     "as",      "but",      "not",
    "have",       "this",    "from",    "they",    "you",      "what",    "all",      "were",
    "when",       "we",      "there",   "can",     "an",       "which",   "their",    "if",
    "do",         "will",    "each",    "about",   "how",      "up",      "out",      "them",
    "then",       "she",     "many",    "some",    "so",       "these",   "would",    "other",
    "modem",      "board",   "message", "packet",  "reader",   "door",    "sysop",    "node",
    "echo",       "netmail", "file",    "upload",  "archive",  "night",   "callers",  "mail",
    "network",    "points",  "hub",     "system",  "software", "version", "config",   "setup",
    "baud",       "line",    "phone",   "weekend", "problem",  "answer",  "question", "thanks",
    "really",     "maybe",   "always",  "never",   "already",  "because", "probably", "nothing",
    "well-known", "old",     "new",     "fast",    "slow",     "busy",    "quiet",    "free"};
// realistic_body cuts the greeting and the initials at the single space in each name.
constexpr std::array<std::string_view, 12> k_names = {
    "Jane Roe",  "John Doe",   "Mark Smith", "Anna Berg",  "Pete Miller", "Olga Ivanova",
    "Tom Baker", "Lisa Brown", "Karl Huber", "Ines Silva", "Bob Jones",   "Eva Novak"};
constexpr std::array<std::string_view, 6> k_programs = {
    "GoldED+/LNX 1.1.5-b20170303", "Blue Wave/DOS v2.30",  "FleetStreet 1.27.1", "Msged/386 TE 06",
    "timEd/386 1.10.y2k+",         "OpenXP/5.0.51 (Linux)"};
constexpr std::array<std::string_view, 8> k_systems = {
    "The Night Owl BBS",   "Modem Heaven", "Rusty Cable Online", "Dial-Up Diner",
    "Northern Lights BBS", "The Hub",      "Pixel Palace",       "Last Stop BBS"};
constexpr std::array<std::string_view, 10> k_taglines = {
    "Backup not found: (A)bort (R)etry (P)anic",
    "I'd love to, but I have to polish my modem.",
    "Press any key to continue... or any other key to quit",
    "A computer's attention span is as long as its power cord.",
    "Never trust a sysop who says 'it worked on my machine'.",
    "Taglines: the bumper stickers of the information age",
    "Error 404: tagline not found",
    "My other computer is a 286.",
    "Reality is for people who can't handle BBSes.",
    "Hang up and try again."};
// C strings, because random_date hands them to snprintf's %s, which needs the closing NUL.
constexpr std::array<const char*, 12> k_months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The parts one after another. (Not operator+ on a literal and a temporary
// string, which gcc 12 at -O3 warns of wrongly with -Wrestrict.)
template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

// The C++ standard fixes the sequence of mt19937 for a seed, but not the results of its
// distributions, so the plain remainder in below keeps draws independent of the library. The n of
// below and one_in must not be 0.
class Random {
  public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // Uniform enough in [0, n) for synthetic mail.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    bool one_in(std::uint32_t n) { return below(n) == 0; }
    template <typename List>
    std::string_view pick(const List& list) {
        // The list must not be empty. The view points into the list's own strings, which here are
        // constants that outlive every use.
        return list[below(static_cast<std::uint32_t>(list.size()))];
    }

  private:
    std::mt19937 engine_;
};

std::string node_address(Random& random) {
    return cat(std::to_string(1 + random.below(4)), ":", std::to_string(100 + random.below(900)),
               "/", std::to_string(random.below(300)));
}

// Zero padding keeps the length at eight digits: 255 gives 000000ff.
std::string hex8(Random& random) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", random.below(0xFFFFFFFFu));
    return text;
}

// Sentences of prose, wrapped at 72 columns with `prefix` ahead of each line,
// until about `bytes` bytes are written.
std::string prose(Random& random, std::size_t bytes, std::string_view prefix) {
    std::string out;
    // The prefix is put in first, so a line holds words only when it is longer than the prefix;
    // the tests below rely on that.
    std::string line(prefix);
    bool sentence_start = true;
    std::size_t words_left = 0;
    // The unfinished line counts too, so the result passes `bytes` by little more than the last
    // word, and the last sentence may end without its mark. If `bytes` is no larger than the
    // prefix, the result is empty.
    while (out.size() + line.size() < bytes) {
        if (words_left == 0) words_left = 5 + random.below(16);
        std::string word(random.pick(k_words));
        if (sentence_start) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        sentence_start = false;
        if (--words_left == 0) {
            const std::uint32_t end = random.below(20);
            // Of the 20 outcomes, 15 give a full stop, 2 a question mark, 1 an exclamation mark
            // and 2 an ellipsis.
            word += end < 15 ? "." : end < 17 ? "?" : end < 18 ? "!" : "...";
            sentence_start = true;
        } else if (random.one_in(12)) {
            word += ",";
        } else if (random.one_in(60)) {
            word += " --";
        }
        // The 72 columns include the prefix, and the 1 is the space ahead of the word: after 66
        // columns a word of 5 still fits (66 + 1 + 5 = 72), one of 6 starts a new line. A line
        // without words is never written out.
        if (line.size() > prefix.size() && line.size() + 1 + word.size() > 72) {
            out += line;
            out += '\n';
            line.assign(prefix);
        }
        if (line.size() > prefix.size()) line += ' ';
        line += word;
        // Paragraphs end only after a finished sentence; the blank line between them carries no
        // prefix.
        if (sentence_start && random.one_in(6)) {
            out += line;
            out += "\n\n";
            line.assign(prefix);
        }
    }
    if (line.size() > prefix.size()) out += line + '\n';
    return out;
}

// What two copies of one message share: greeting, quote, prose, signature.
std::string realistic_body(Random& random, std::string_view to) {
    // 200 to 1,199 bytes, to which one body in five adds up to 4,999 more.
    std::size_t size = 200 + random.below(1000);
    if (random.one_in(5)) size += random.below(5000);
    std::string body = cat("Hello ", to.substr(0, to.find(' ')), "!\n\n");
    if (!random.one_in(3)) {
        const std::string initials = {to[0], to[to.find(' ') + 1]};
        body += prose(random, size / 3, cat(" ", initials, "> "));
        body += "\n";
        // The quote takes its third out of the total: of 900 bytes, 300 are quoted and 600 are
        // new.
        size -= size / 3;
    }
    body += prose(random, size, "");
    body += cat("\n", random.one_in(2) ? "Regards, " : "Bye for now, ", random.pick(k_names), "\n");
    return body;
}

// What differs between two copies: the control lines at the head, and the
// tagline, tear and origin line at the end.
std::string realistic_text(Random& random, const std::string& body, bool reply) {
    // Drawn once, because the MSGID line and the origin line must show the same address.
    const std::string address = node_address(random);
    std::string text = cat("\x01MSGID: ", address, " ", hex8(random), "\n");
    if (reply) text += cat("\x01REPLY: ", node_address(random), " ", hex8(random), "\n");
    text += cat("\x01PID: ", random.pick(k_programs), "\n");
    if (random.one_in(2)) text += cat("\x01TZUTC: 0", std::to_string(random.below(10)), "00\n");
    if (random.one_in(3))
        text +=
            "\x01"
            "CHRS: LATIN-1 2\n";  // not \x01C
    // Some copies carry blanks at their line ends, which normalising drops.
    if (random.one_in(4)) {
        // Puts one blank ahead of each newline, so a body of 20 lines grows by 20 bytes.
        for (const char c : body) text += c == '\n' ? std::string(" \n") : std::string(1, c);
    } else {
        text += body;
    }
    if (!random.one_in(10)) text += cat("\n... ", random.pick(k_taglines), "\n");
    text += cat("--- ", random.pick(k_programs), "\n");
    text += cat(" * Origin: ", random.pick(k_systems), " (", address, ")\n");
    return text;
}

// Texts with the same body_id have the same two body lines; serial and the random draws change
// only the lines around them. Serial 10 gives Tagline 3, Bench 1 and Node 10.
std::string short_text(Random& random, std::uint32_t serial, std::uint32_t body_id) {
    const std::string address = node_address(random);
    return cat("\x01MSGID: ", address, " ", hex8(random), "\n\x01PID: Bench\nMessage ",
               std::to_string(body_id), " of a synthetic area.\nSome body text that repeats.\n\n",
               "... Tagline ", std::to_string(serial % 7), "\n--- Bench ",
               std::to_string(serial % 3), "\n * Origin: Node ", std::to_string(serial), " (",
               address, ")\n");
}

// Days stop at 28, so that each date exists in every month; the years run from 94 to 99.
std::string random_date(Random& random) {
    char date[32];
    std::snprintf(date, sizeof date, "%02u %s %02u  %02u:%02u:%02u", 1 + random.below(28),
                  k_months[random.below(12)], (94 + random.below(6)) % 100, random.below(24),
                  random.below(60), random.below(60));
    return date;
}

}  // namespace

const char* kind_name(TextKind kind) {
    return kind == TextKind::realistic ? "realistic texts" : "short texts";
}

std::vector<testsupport::Packet> make_packets(const CorpusShape& shape, TextKind kind,
                                              std::uint32_t seed) {
    Random random(seed);
    std::vector<testsupport::Packet> packets(static_cast<std::size_t>(shape.packages));
    for (testsupport::Packet& packet : packets) {
        packet.id = "BENCH";
        packet.login = "Bench User";
        packet.system_name = "Bench BBS";
    }
    for (int a = 0; a < shape.areas; ++a) {
        // The first areas take one message more each until the remainder is used up: 10 messages
        // over 4 areas give 3, 3, 2 and 2.
        const int count = shape.messages / shape.areas + (a < shape.messages % shape.areas ? 1 : 0);
        // Every packet gets the area, even if no message of it follows, so areas.back() below is
        // the current area in whichever packet is chosen.
        for (testsupport::Packet& packet : packets) {
            testsupport::Area area;
            area.number = std::to_string(a + 1);
            area.echotag = "AREA" + area.number;
            area.title = "Synthetic area " + area.number;
            packet.areas.push_back(area);
        }
        // The bodies of the area's messages so far, which later ones copy.
        std::vector<std::string> bodies;
        for (int m = 0; m < count; ++m) {
            testsupport::Message message;
            message.from = std::string(random.pick(k_names));
            message.to = random.one_in(8) ? std::string(random.pick(k_names)) : "All";
            message.subject = cat("Re: ", random.pick(k_words), " ", random.pick(k_words));
            message.date = random_date(random);
            // Numbers run on across the packages of an area; 16 bits hold them up to 65,535
            // messages an area.
            message.msgnum = static_cast<std::uint16_t>(m + 1);
            // The first message of an area has nothing to copy, and no draw is made for it.
            const bool copy = !bodies.empty() && random.one_in(4);
            const auto serial = static_cast<std::uint32_t>(m);
            if (kind == TextKind::realistic) {
                if (!copy) bodies.push_back(realistic_body(random, random.pick(k_names)));
                // The reference stays valid because nothing is added to bodies until the text is
                // built.
                const std::string& body =
                    copy ? bodies[random.below(static_cast<std::uint32_t>(bodies.size()))]
                         : bodies.back();
                message.text = realistic_text(random, body, !random.one_in(3));
            } else {
                // Short texts use only the number of bodies: a new one gets the last index, a copy
                // any index so far.
                if (!copy) bodies.push_back(std::to_string(m));
                const auto body_id = copy ? random.below(static_cast<std::uint32_t>(bodies.size()))
                                          : static_cast<std::uint32_t>(bodies.size() - 1);
                message.text = short_text(random, serial, body_id);
            }
            // In package order: the first share of the area's messages in the first package.
            const auto package = static_cast<std::size_t>(std::int64_t{m} * shape.packages / count);
            // As m is below count, package stays below shape.packages. With 10 messages and 4
            // packages, the packages get 3, 2, 3 and 2.
            packets[package].areas.back().messages.push_back(std::move(message));
        }
    }
    return packets;
}

std::uint64_t text_bytes(const std::vector<testsupport::Packet>& packets) {
    std::uint64_t bytes = 0;
    for (const testsupport::Packet& packet : packets) {
        for (const testsupport::Area& area : packet.areas) {
            // build_packet writes a space ahead of each text.
            for (const testsupport::Message& message : area.messages)
                bytes += 1 + message.text.size();
        }
    }
    return bytes;
}

}  // namespace bench
