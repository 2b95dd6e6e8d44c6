#include "packages/pack.h"

#include <string>
#include <vector>

#include "packages/packers.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace packages {

using run::g_run;
using run::PackerKind;

std::string merged_package_name() {
    return run::merge_path("", g_run.packet_id, g_run.switches.E != 0 ? "BWS" : "000");
}

namespace {

std::string upper_case(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

// jlha always exits 0, so its archive is checked by listing it with lhasa.
bool lha_archive_holds(const std::string& archive, const std::vector<std::string>& names) {
    std::string listing;
    const int status = platform::run_program("lhasa", {"l", platform::absolute_path(archive)}, "",
                                             packer_time_limit(platform::file_size(archive)),
                                             platform::ChildOutput::capture, &listing);
    if (status != 0) return false;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        lines.push_back(upper_case(listing.substr(start, end - start)));
        start = end + 1;
    }
    // The name is the last column of a listing line (shown in lower case).
    for (const std::string& name : names) {
        const std::string column = std::string(" ").append(upper_case(name));
        bool present = false;
        for (const std::string& line : lines) {
            present = present || (line.size() >= column.size() &&
                                  line.compare(line.size() - column.size(), column.size(), column) == 0);
        }
        if (!present) return false;
    }
    return true;
}

[[noreturn]] void packing_failed() {
    platform::delete_file(run::k_packing_file);
    run::fatal_exit("Error Packing File", 246);
}

}  // namespace

void pack_merged_packet() {
    for (const char* extension : {"MIX", "FTI", "XTI"}) {
        const std::string file = run::intermediate_file(extension);
        platform::make_writable(file);
        platform::delete_file(file);
    }
    platform::delete_file(run::k_packing_file);

    PackerKind kind =
        g_run.switches.P != PackerKind::unknown ? g_run.switches.P : g_run.package_type;
    // The last package may be of a kind this machine reads but cannot write.
    if (kind != PackerKind::zip && kind != PackerKind::unknown &&
        !packer_available(kind, Side::pack)) {
        run::log_and_print(
            run::format("%s Packer not Found, So ZIP is used.\n", run::packer_kind_name(kind)));
        kind = PackerKind::zip;
    }
    g_run.packer_used = kind;

    std::vector<std::string> files;
    std::uint64_t input_bytes = 0;
    for (const platform::DirEntry& entry : platform::list_directory(run::k_dest_dir)) {
        if (entry.kind != platform::EntryKind::regular) continue;
        files.push_back(entry.name);
        input_bytes += platform::file_size(run::merge_path(run::k_dest_dir, entry.name, ""));
    }

    int status = -1;
    // A packer given no names archives its whole current directory (arj does).
    const PackerJob job = pack_job(kind, files, run::k_packing_file);
    if (!files.empty() && !job.program.empty()) {
        status = platform::run_program(
            job.program, job.args, job.work_dir, packer_time_limit(input_bytes),
            job.native ? platform::ChildOutput::discard : platform::ChildOutput::inherit);
    }
    run::check_interrupt();
    run::log_and_print(
        run::format("\nPak with %s, return = %d\n", run::packer_kind_name(kind), status));

    if (files.empty() || status != 0 ||
        platform::entry_kind(run::k_packing_file) != platform::EntryKind::regular) {
        packing_failed();
    }
    if (job.native && kind == PackerKind::lzh && !lha_archive_holds(run::k_packing_file, files)) {
        packing_failed();
    }
    // One step, so an older merged package (often one of the inputs) stays
    // whole until the new one is in place.
    if (!platform::rename_file(run::k_packing_file, merged_package_name())) packing_failed();
}

}  // namespace packages
