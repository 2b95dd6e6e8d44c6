// Text from outside (names from packages and directories, arguments,
// environment values, paths) as MGX shows it on the console and in the log:
// never a control sequence for the terminal, never a second line.
#pragma once

#include <string>
#include <string_view>

namespace run {

// A byte b below 0x20 as '^' and b + 0x40, 0x7F as "^?"; bytes from 0x80 as
// they are when the whole text is valid UTF-8 without C1 controls, otherwise
// each as "\xNN".
std::string shown(std::string_view text);

}  // namespace run
