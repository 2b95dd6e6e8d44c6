#include "cmdline/command_line.h"

#include <cstdint>
#include <span>

#include "cmdline/usage.h"
#include "records/area_number.h"
#include "run/console.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/status.h"

namespace cmdline {

using run::PackerKind;

namespace {

constexpr std::size_t k_packet_id_length = 8;

// The /A number, from the third character of the switch on.
std::uint16_t area_number_value(const std::string& argument) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(argument.data());
    return records::leading_number_low16(std::span(bytes, argument.size()).subspan(2));
}

// What the switches of the command line said, before they are settled.
struct SwitchesSeen {
    run::Switches switches;
    bool area_switch = false;
    char packer_letter = '\0';  // of the last /P; none: no choice
};

// Acts on one switch.
void apply_switch(const std::string& argument, SwitchesSeen& seen) {
    const char second = argument.size() > 1 ? argument[1] : '\0';
    run::Switches& sw = seen.switches;
    switch (static_cast<char>(static_cast<unsigned char>(second) & 0xDFu)) {
        case 'A':
            sw.A = area_number_value(argument);
            seen.area_switch = true;
            break;
        case 'D':
            sw.D = 1;
            break;
        case 'E':
            sw.E = 1;
            break;
        case 'F':
            sw.F = 1;
            break;
        case 'N':
            sw.N = 1;
            break;
        case 'P':
            seen.packer_letter = argument.size() > 2 ? argument[2] : '\0';
            break;
        case 'S':
            sw.S = 1;
            break;
        case 'X':
            sw.X = 0;
            break;
        default:
            break;
    }
}

}  // namespace

bool is_switch(const std::string& argument) {
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    // "/X" is a switch; "/home/me/MYBBS.*" (a second slash) is an absolute path.
    return argument[0] == '/' && argument.find('/', 1) == std::string::npos;
}

void add_file_spec(run::Options& options, const std::string& argument) {
    const run::SplitPath parts = run::split_path(argument);
    if (parts.name.find_first_of("*?") != std::string::npos) {
        run::end_run(run::Status::wildcard_in_name);
    }
    const std::string packet_id = parts.name.substr(0, k_packet_id_length);
    // Several specifications of one packet ID (a shell's expansion of MYBBS.*)
    // are searched together; one of another packet ID starts afresh.
    if (options.file_specs.empty() || !run::equal_ignoring_case(packet_id, options.packet_id)) {
        options.file_specs.clear();
    }
    options.file_specs.push_back(argument);
    options.packet_id = packet_id;
}

namespace {

// /A turns /N and /F off; a bare /A is ignored.
void settle_area_switch(const SwitchesSeen& seen, run::Switches& sw) {
    if (sw.A != 0) {
        sw.N = 0;
        sw.F = 0;
        run::log_and_print("AreaFlag is On, NewFlag and FreeFlag set to OFF\n");
    } else if (seen.area_switch) {
        run::log_and_print("/A is present, But AreaNum absent, So /A is Ignored.\n");
    }
}

void confirm_removal(run::Switches& sw) {
    if (sw.F == 0) return;
    sw.F = run::ask_yes_no(
               "You use /F! It means All Package will be DELETE after it has been Copy!\n"
               "Are you sure to DELETE them? ( Y/N )")
               ? 1
               : 0;
    run::log_and_print(sw.F != 0
                           ? "/F is confirm. All Package will be delete after it has been Copy.\n"
                           : "/F is cancal by user.\n");
}

// A /P letter that names no packer is no choice, and needs no test.
void settle_packer(char letter, const PackerLookup& packer_of_letter, run::Switches& sw) {
    const PackerChoice choice = packer_of_letter(letter);
    sw.P = choice.kind;
    if (choice.kind == PackerKind::unknown || choice.available) return;
    run::log_and_print(
        run::format("%s Packer not Found, So /P%c is Ignored.\n", choice.name, choice.name[0]));
    sw.P = PackerKind::unknown;
}

}  // namespace

run::Options parse_command_line(int argc, char** argv, const PackerLookup& packer_of_letter) {
    run::Options options;
    SwitchesSeen seen;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (is_switch(argument)) {
            apply_switch(argument, seen);
        } else {
            add_file_spec(options, argument);
        }
    }
    if (options.packet_id.empty()) {
        run::print(usage_text());
        run::end_run(run::Status::no_file_name);
    }
    run::Switches& sw = options.switches;
    sw = seen.switches;
    settle_area_switch(seen, sw);
    confirm_removal(sw);
    settle_packer(seen.packer_letter, packer_of_letter, sw);
    run::log_only(
        run::format("Flags: A = %u, D = %d, E = %d, F = %d, N = %d, P = %d, S = %d, X = %d\n",
                    static_cast<unsigned>(sw.A), sw.D, sw.E, sw.F, sw.N,
                    run::packer_kind_number(sw.P), sw.S, sw.X));
    return options;
}

}  // namespace cmdline
