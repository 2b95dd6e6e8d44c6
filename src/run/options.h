// What the command line asked for: the switches, the packet ID and the file
// specifications. Written once by the command line, read by every step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/packer_kind.h"

namespace run {

struct Switches {
    std::uint16_t X = 1;                 // reader records carried; 0 after /X
    std::uint16_t S = 0;                 // sort by date
    PackerKind P = PackerKind::unknown;  // the /P choice; unknown: the last package's kind
    std::uint16_t N = 0;                 // copy NewFiles.BW
    std::uint16_t F = 0;                 // delete merged packages (confirmed)
    std::uint16_t E = 0;                 // .BWS instead of .000
    std::uint16_t D = 0;                 // mark duplicates
    std::uint16_t A = 0;                 // single-area mode: the area number; 0 for all
};

struct Options {
    Switches switches;
    std::string packet_id;
    std::vector<std::string> file_specs;  // as given; all name the same packet ID
};

}  // namespace run
