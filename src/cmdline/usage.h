// The usage text shown when the command line names no packet.
#pragma once

namespace cmdline {

// The 13 lines, each ending in a line feed; trailing blanks are part of the
// text, since the lines were laid out as a box.
extern const char* const k_usage_text;

}  // namespace cmdline
