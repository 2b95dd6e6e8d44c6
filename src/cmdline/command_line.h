// The command line: switches, the file specifications and the packet ID.
#pragma once

#include <functional>
#include <string>

#include "run/packer_kind.h"

namespace cmdline {

// Whether the packer of a kind is found for packing: the test of a /P choice.
using PackerTest = std::function<bool(run::PackerKind)>;

// Reads the switches and file specifications, settles the switches that
// depend on one another, asks for /F, tests the /P packer and logs the Flags
// line. Ends the run with 1 (no packet ID) or 255 (wildcard in a name).
void parse_command_line(int argc, char** argv, const PackerTest& packer_available);
// Takes one file specification; ends the run with 255 when its name part
// holds a wildcard.
void set_file_spec(const std::string& argument);
// True when an argument is a switch rather than a file specification.
bool is_switch(const std::string& argument);

}  // namespace cmdline
