#include "cmdline/command_line.h"

#include <cstdint>
#include <span>

#include "cmdline/usage.h"
#include "records/area_number.h"
#include "run/console.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace cmdline {

using run::g_run;
using run::PackerKind;

namespace {

constexpr std::size_t k_packet_id_length = 8;

// The /A number, from the third character of the switch on.
std::uint16_t area_number_value(const std::string& argument) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(argument.data());
    return records::leading_number_low16(std::span(bytes, argument.size()).subspan(2));
}

PackerKind packer_letter_kind(char letter) {
    switch (static_cast<char>(static_cast<unsigned char>(letter) & 0xDFu)) {
        case 'A':
            return PackerKind::arj;
        case 'L':
            return PackerKind::lzh;
        case 'R':
            return PackerKind::rar;
        case 'Z':
            return PackerKind::zip;
        default:
            return PackerKind::unknown;
    }
}

// Acts on one switch; gives true when it was an /A switch.
bool apply_switch(const std::string& argument) {
    const char second = argument.size() > 1 ? argument[1] : '\0';
    run::Switches& sw = g_run.switches;
    switch (static_cast<char>(static_cast<unsigned char>(second) & 0xDFu)) {
        case 'A':
            sw.A = area_number_value(argument);
            return true;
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
            sw.P = packer_letter_kind(argument.size() > 2 ? argument[2] : '\0');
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
    return false;
}

}  // namespace

bool is_switch(const std::string& argument) {
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    // "/X" is a switch; "/home/me/MYBBS.*" (a second slash) is an absolute path.
    return argument[0] == '/' && argument.find('/', 1) == std::string::npos;
}

void set_file_spec(const std::string& argument) {
    const run::SplitPath parts = run::split_path(argument);
    if (parts.name.find_first_of("*?") != std::string::npos) {
        run::fatal_exit("FileName Can not use * or ?", 255);
    }
    const std::string packet_id = parts.name.substr(0, k_packet_id_length);
    // Several specifications of one packet ID (a shell's expansion of MYBBS.*)
    // are searched together; one of another packet ID starts afresh.
    if (g_run.file_specs.empty() || !run::equal_ignoring_case(packet_id, g_run.packet_id)) {
        g_run.file_specs.clear();
    }
    g_run.file_specs.push_back({argument, parts.directory});
    g_run.packet_id = packet_id;
}

void parse_command_line(int argc, char** argv, const PackerTest& packer_available) {
    bool area_switch_seen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!is_switch(argument)) {
            set_file_spec(argument);
        } else if (apply_switch(argument)) {
            area_switch_seen = true;
        }
    }
    run::Switches& sw = g_run.switches;
    if (g_run.packet_id.empty()) {
        run::print(usage_text());
        run::fatal_exit("No FileName", 1);
    }
    if (sw.A != 0) {
        sw.N = 0;
        sw.F = 0;
        run::log_and_print("AreaFlag is On, NewFlag and FreeFlag set to OFF\n");
    } else if (area_switch_seen) {
        run::log_and_print("/A is present, But AreaNum absent, So /A is Ignored.\n");
    }
    if (sw.F != 0) {
        sw.F = run::ask_yes_no(
                   "You use /F! It means All Package will be DELETE after it has been Copy!\n"
                   "Are you sure to DELETE them? ( Y/N )")
                   ? 1
                   : 0;
        run::log_and_print(
            sw.F != 0 ? "/F is confirm. All Package will be delete after it has been Copy.\n"
                      : "/F is cancal by user.\n");
    }
    // A /P letter that names no packer is no choice, and needs no test.
    if (sw.P != PackerKind::unknown && !packer_available(sw.P)) {
        const char* name = run::packer_kind_name(sw.P);
        run::log_and_print(
            run::format("%s Packer not Found, So /P%c is Ignored.\n", name, name[0]));
        sw.P = PackerKind::unknown;
    }
    run::log_only(
        run::format("Flags: A = %u, D = %d, E = %d, F = %d, N = %d, P = %d, S = %d, X = %d\n",
                    static_cast<unsigned>(sw.A), sw.D, sw.E, sw.F, sw.N,
                    run::packer_kind_number(sw.P), sw.S, sw.X));
}

}  // namespace cmdline
