// The command line: switches, the file specifications and the packet ID.
#pragma once

#include <functional>
#include <string>

#include "run/options.h"
#include "run/packer_kind.h"

namespace cmdline {

// The packer a /P letter names, as the table of archiver kinds knows it.
struct PackerChoice {
    run::PackerKind kind = run::PackerKind::unknown;  // unknown: the letter names none
    const char* name = "???";
    bool available = false;  // its programs for packing are found
};
using PackerLookup = std::function<PackerChoice(char letter)>;

// Reads the switches and file specifications, settles the switches that
// depend on one another, asks for /F, tests the /P packer and logs the Flags
// line. Ends the run with 1 (no packet ID) or 255 (wildcard in a name).
run::Options parse_command_line(int argc, char** argv, const PackerLookup& packer_of_letter);
// Takes one file specification into `options`; ends the run with 255 when its
// name part holds a wildcard.
void add_file_spec(run::Options& options, const std::string& argument);
// True when an argument is a switch rather than a file specification.
bool is_switch(const std::string& argument);

}  // namespace cmdline
