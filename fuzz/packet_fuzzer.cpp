// The packet files of one or two packages through the steps a run takes once
// they are unpacked: areas merged, files appended (or one area copied), the
// merged packet assembled, duplicates marked and areas sorted by date. The
// archivers are left out; each input lays its packages into the source work
// directory of a scratch directory, as an unpacker would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "merge/append.h"
#include "package_loop.h"
#include "packet_input.h"
#include "packages/unpack.h"
#include "post/date_key.h"
#include "post/dup_check.h"
#include "post/sort_by_date.h"
#include "records/byte_order.h"
#include "records/fti_record.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/work_dirs.h"

namespace {

using fuzz::Bytes;

constexpr const char* k_packet_id = "MYBBS";
// Far below the inputs that reach the limits of the 16-bit tables (65,531
// areas or 65,517 MIX records), which end a run on purpose.
constexpr std::size_t k_max_input = 1u << 16;
// /A copies text_length bytes for every message, zero bytes past the DAT's
// end, so a few headers may ask for gigabytes; such an input is left out.
constexpr std::uint64_t k_max_single_area_text = 16u << 20;
// The newest INF's time of last change; older ones lie whole days before it.
constexpr time_t k_newest_inf_time = 991396800;  // 2001-06-01 12:00 UTC

std::string g_scratch;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "packet target: %s\n", what);
    std::abort();
}

void leave_scratch() {
    if (chdir("/") == 0) std::filesystem::remove_all(g_scratch);
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) fail("cannot create a packet file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(file, bytes.data() + done, bytes.size() - done);
        if (put <= 0) fail("cannot write a packet file");
        done += static_cast<std::size_t>(put);
    }
    close(file);
}

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lays the package's files into the (emptied) source work directory.
void unpack(const fuzz::PackageInput& package) {
    const std::string id = package.small_letters ? "mybbs" : k_packet_id;
    auto path = [&](const char* upper, const char* lower) {
        return run::merge_path(run::k_source_dir, id, package.small_letters ? lower : upper);
    };
    write_bytes(path("INF", "inf"), package.inf);
    write_bytes(path("MIX", "mix"), package.mix);
    write_bytes(path("FTI", "fti"), package.fti);
    write_bytes(path("DAT", "dat"), package.dat);
    if (package.has_xti) write_bytes(path("XTI", "xti"), package.xti);
    if (package.has_new_files) {
        write_bytes(run::merge_path(run::k_source_dir,
                                    package.small_letters ? "newfiles.bw" : run::k_new_files_name,
                                    ""),
                    package.new_files);
    }
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = k_newest_inf_time - static_cast<time_t>(package.inf_age_days) * 86400;
    if (utimensat(AT_FDCWD, path("INF", "inf").c_str(), times, 0) != 0) fail("cannot date the INF");
}

// The run ends on purpose (248) when an area's messages or personal messages
// pass 65535. Counted here as the appending keeps them, each whole MIX record
// cut to the whole FTI records behind its offset, and summed over all areas,
// which can only count more.
bool within_limits(const fuzz::PacketInput& input) {
    std::uint64_t messages = 0;
    std::uint64_t personal = 0;
    std::uint64_t single_area_text = 0;
    for (const fuzz::PackageInput& package : input.packages) {
        if (package.inf.size() < records::k_inf_header_size) continue;
        const std::size_t fti_length =
            package.fti.size() / records::k_fti_record_size * records::k_fti_record_size;
        std::uint64_t longest_text = 0;
        for (std::size_t at = 0; at < fti_length; at += records::k_fti_record_size) {
            longest_text = std::max<std::uint64_t>(
                longest_text,
                records::get_le32(package.fti, at + records::k_fti_text_length_offset));
        }
        for (std::size_t at = 0; at + records::k_mix_record_size <= package.mix.size();
             at += records::k_mix_record_size) {
            std::uint64_t count = records::get_le16(package.mix, at + records::k_mix_message_count_offset);
            std::uint64_t mine = records::get_le16(package.mix, at + records::k_mix_personal_count_offset);
            const std::uint64_t offset =
                records::get_le32(package.mix, at + records::k_mix_header_offset_offset);
            const std::uint64_t room =
                offset >= fti_length ? 0 : (fti_length - offset) / records::k_fti_record_size;
            if (room < count) {
                count = room;
                mine = std::min(mine, room);
            }
            if (count == 0) continue;
            messages += count;
            personal += mine;
            single_area_text += count * longest_text;
        }
    }
    return messages <= 0xFFFF && personal <= 0xFFFF &&
           (!input.single_area || single_area_text <= k_max_single_area_text);
}

// What every finished packet holds, whatever the input: the INF lists each
// merged area once, the MIX gives each area with messages one record whose
// headers follow the previous area's without a gap, the FTI (and XTI) hold
// exactly those headers (and reader records), and a sorted area is in date
// order.
void check_finished_packet() {
    const run::RunState& state = run::g_run;
    const Bytes inf = read_bytes(run::dest_packet_file("INF"));
    if (inf.size() != records::k_inf_header_size + std::size_t{state.area_count} * records::k_inf_area_size) {
        fail("the merged INF does not hold every area once");
    }
    const Bytes mix = read_bytes(run::dest_packet_file("MIX"));
    const Bytes fti = read_bytes(run::dest_packet_file("FTI"));
    if (mix.size() % records::k_mix_record_size != 0) fail("the merged MIX holds a partial record");
    std::uint64_t headers = 0;
    for (std::size_t at = 0; at < mix.size(); at += records::k_mix_record_size) {
        const records::MixRecord area = records::decode_mix(
            std::span(mix).subspan(at).first<records::k_mix_record_size>());
        if (area.message_count == 0) fail("the merged MIX holds an area without messages");
        if (area.header_offset != headers * records::k_fti_record_size) {
            fail("an area's headers do not follow the previous area's");
        }
        if (state.switches.S != 0) {
            std::uint32_t previous = 0;
            for (std::uint64_t m = headers; m < headers + area.message_count; ++m) {
                if ((m + 1) * records::k_fti_record_size > fti.size()) break;
                const std::uint32_t key = post::date_key(records::fti_message_date(
                    records::fti_at(fti, m * records::k_fti_record_size)));
                if (key < previous) fail("a sorted area is not in date order");
                previous = key;
            }
        }
        headers += area.message_count;
    }
    if (fti.size() != headers * records::k_fti_record_size) {
        fail("the merged FTI does not hold the MIX's headers");
    }
    if (state.switches.X != 0 &&
        read_bytes(run::dest_packet_file("XTI")).size() != headers * records::k_xti_record_size) {
        fail("the merged XTI does not hold one record per header");
    }
}

// The target works inside its scratch directory, so the paths libFuzzer is
// given (inputs, corpus folders, where to write a crashing input) are made
// absolute first; a crashing input lands in the starting directory, as usual.
void make_paths_absolute(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    const std::string start = std::filesystem::current_path().string() + "/";
    bool artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i != 0 && !argument.empty() && argument[0] != '-' && argument[0] != '/') {
            argument = start + argument;
        }
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
            const std::string name = flag;
            if (argument.rfind(name, 0) != 0) continue;
            if (name == "-artifact_prefix=" || name == "-exact_artifact_path=") artifact_prefix = true;
            if (argument.size() > name.size() && argument[name.size()] != '/') {
                argument = name + start + argument.substr(name.size());
            }
        }
        texts.push_back(argument);
    }
    if (!artifact_prefix) texts.push_back("-artifact_prefix=" + start);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    make_paths_absolute(argc, argv);
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") +
                          "/mgx-fuzz-packet-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        fail("cannot enter a scratch directory");
    }
    g_scratch = pattern;
    std::atexit(leave_scratch);
    run::create_work_dirs();
    // The log and the console are opened per line; neither is worth the time.
    if (symlink("/dev/null", run::k_log_file) != 0) fail("cannot silence the log");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) fail("cannot silence the console");
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > k_max_input) return -1;
    const fuzz::PacketInput input = fuzz::parse_packet_input(data, size);
    if (!within_limits(input)) return -1;

    run::clear_dir(run::k_source_dir);
    run::clear_dir(run::k_dest_dir);
    run::reset_run_state();
    run::RunState& state = run::g_run;
    state.packet_id = k_packet_id;
    state.switches.X = input.no_xti ? 0 : 1;
    state.switches.D = input.dup_check ? 1 : 0;
    state.switches.S = input.sort ? 1 : 0;
    state.switches.A = input.single_area ? input.area : 0;
    // As the command line does: /A turns /N off.
    state.switches.N = input.new_files && !input.single_area ? 1 : 0;
    merge::reserve_area_index_table();

    unsigned merged = 0;
    for (const fuzz::PackageInput& package : input.packages) {
        run::clear_dir(run::k_source_dir);
        unpack(package);
        // The unpacker skips a package whose INF lacks a whole header.
        if (package.inf.size() < records::k_inf_header_size) continue;
        packages::UnpackedPackage unpacked;
        unpacked.path = "MYBBS.ZIP";
        unpacked.kind = run::PackerKind::zip;
        unpacked.files = run::find_packet_files(run::k_source_dir, state.packet_id);
        mgx::merge_package(unpacked);
        ++merged;
    }
    if (merged == 0) return 0;

    mgx::assemble_packet();
    merge::release_area_index_table();
    if (state.switches.X != 0 && state.switches.D != 0) post::mark_duplicates();
    if (state.switches.S != 0) post::sort_by_date();
    check_finished_packet();
    return 0;
}
