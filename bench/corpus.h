// The benchmarks' synthetic mail: packets of one BBS, built with the
// project's packet builder, whose texts are either of realistic size and
// shape or short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/packet_builder.h"

namespace bench {

enum class TextKind {
    // About 1.5 KB on average (a few hundred bytes to about 12 KB): control
    // lines, a greeting, quoted and new prose wrapped at 72 columns, a
    // signature, a tagline, a tear line and an origin line.
    realistic,
    // About 180 bytes: two control lines, two lines of text, tagline, tear
    // and origin line.
    short_texts,
};

const char* kind_name(TextKind kind);

struct CorpusShape {
    int packages = 1;
    int areas = 1;
    int messages = 1;  // over all packages and areas
};

// The packets of `shape.packages` packages of the packet ID "BENCH", each
// listing every area, the messages spread evenly over the areas and, within
// an area, over the packages in order. About one message in four of an area
// is a copy of an earlier one of that area with other control lines,
// tagline, tear and origin line and spacing, so that only the normalised
// texts match (for most copies: the windows are counted in raw bytes, so a
// marker near a window's edge may count in one copy and not in another);
// the dates are shuffled. The same arguments give the same mail.
std::vector<testsupport::Packet> make_packets(const CorpusShape& shape, TextKind kind,
                                              std::uint32_t seed);

// Bytes of message text (DAT bytes) of the packets.
std::uint64_t text_bytes(const std::vector<testsupport::Packet>& packets);

}  // namespace bench
