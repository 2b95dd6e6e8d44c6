// The usage text shown when the command line names no packet, and for --help.
#pragma once

#include <string>

namespace cmdline {

// The 13 lines, each ending in a line feed; trailing blanks are part of the
// text, since the lines were laid out as a box 70 columns wide.
std::string usage_text();

}  // namespace cmdline
