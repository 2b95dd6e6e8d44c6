// The packet files of one or two packages through the steps a run takes once
// they are unpacked: areas merged, files appended (or one area copied), the
// merged packet assembled, duplicates marked and areas sorted by date. The
// archivers are left out; each input lays its packages into the source work
// directory of a scratch directory, as an unpacker would, and goes through the
// program's own package loop. Beside the sanitizers, the target fails when the
// finished packet is not shaped as a reader expects, when marking or sorting
// did not do what they promise, or when a run ends with a status that no
// damaged packet may give.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "merge/merge_state.h"
#include "package_loop.h"
#include "packages/unpack.h"
#include "packet_input.h"
#include "post/date_key.h"
#include "post/dup_check.h"
#include "post/normalise_text.h"
#include "post/sort_by_date.h"
#include "records/byte_order.h"
#include "records/fti_record.h"
#include "records/inf_records.h"
#include "records/mix_record.h"
#include "records/xti_record.h"
#include "run/checked_alloc.h"
#include "run/log.h"
#include "run/options.h"
#include "run/paths.h"
#include "run/status.h"
#include "run/work_dirs.h"

namespace {

using fuzz::Bytes;

constexpr const char* k_packet_id = "MYBBS";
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
        write_bytes(
            run::merge_path(run::k_source_dir,
                            package.small_letters ? "newfiles.bw" : run::k_new_files_name, ""),
            package.new_files);
    }
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = k_newest_inf_time - static_cast<time_t>(package.inf_age_days) * 86400;
    if (utimensat(AT_FDCWD, path("INF", "inf").c_str(), times, 0) != 0) fail("cannot date the INF");
}

// An area of the finished packet: its headers' place among the FTI records.
struct AreaSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct Finished {
    std::vector<AreaSpan> areas;
    std::size_t headers = 0;
};

// What every assembled packet holds, whatever the input: the INF lists each
// merged area once, the MIX gives each area with messages one record whose
// headers follow the previous area's without a gap, and the FTI (and XTI)
// hold exactly those headers (and reader records).
Finished check_assembled_packet(const merge::MergeState& merging, bool with_xti) {
    const run::PacketFiles& merged = merging.merged;
    const Bytes inf = read_bytes(merged.inf);
    if (inf.size() !=
        records::k_inf_header_size + std::size_t{merging.area_count} * records::k_inf_area_size) {
        fail("the merged INF does not hold every area once");
    }
    const Bytes mix = read_bytes(merged.mix);
    if (mix.size() % records::k_mix_record_size != 0) fail("the merged MIX holds a partial record");
    Finished finished;
    for (std::size_t at = 0; at < mix.size(); at += records::k_mix_record_size) {
        const records::MixRecord area =
            records::decode_mix(std::span(mix).subspan(at).first<records::k_mix_record_size>());
        if (area.message_count == 0) fail("the merged MIX holds an area without messages");
        if (area.header_offset != finished.headers * records::k_fti_record_size) {
            fail("an area's headers do not follow the previous area's");
        }
        finished.areas.push_back({finished.headers, area.message_count});
        finished.headers += area.message_count;
    }
    if (read_bytes(merged.fti).size() != finished.headers * records::k_fti_record_size) {
        fail("the merged FTI does not hold the MIX's headers");
    }
    if (with_xti &&
        read_bytes(merged.xti).size() != finished.headers * records::k_xti_record_size) {
        fail("the merged XTI does not hold one record per header");
    }
    return finished;
}

std::uint32_t text_checksum(const Bytes& dat, records::FtiBytes header) {
    const std::uint64_t offset = records::fti_text_offset(header);
    const std::uint64_t length = records::fti_text_length(header);
    // As marking reads it: a DAT that ends early gives a shorter text. The
    // buffer is never empty, as marking's is not.
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(offset, dat.size()));
    const std::size_t got =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, dat.size() - start));
    Bytes text(got + 1);
    std::copy_n(dat.begin() + static_cast<std::ptrdiff_t>(start), got, text.begin());
    return post::normalised_checksum(text.data(), got);
}

// Marking sets bit 0x08 of the marks byte of each message whose normalised
// text an earlier message of its area had (texts of 49,152 bytes or more take
// no part), and changes no other bit.
void check_marks(const run::PacketFiles& merged, const Finished& finished, const Bytes& before) {
    const Bytes after = read_bytes(merged.xti);
    const Bytes fti = read_bytes(merged.fti);
    const Bytes dat = read_bytes(merged.dat);
    if (after.size() != before.size()) fail("marking changed the XTI's length");
    Bytes expected = before;
    for (const AreaSpan& area : finished.areas) {
        std::vector<std::uint32_t> seen;
        for (std::size_t m = area.first; m < area.first + area.count; ++m) {
            const records::FtiBytes header = records::fti_at(fti, m * records::k_fti_record_size);
            if (records::fti_text_length(header) >= 0xC000) continue;
            const std::uint32_t checksum = text_checksum(dat, header);
            if (std::find(seen.begin(), seen.end(), checksum) != seen.end()) {
                expected[m * records::k_xti_record_size + records::k_xti_marks_offset] |=
                    records::k_xti_duplicate_mark;
            } else {
                seen.push_back(checksum);
            }
        }
    }
    if (after != expected) fail("marking set the wrong marks");
}

// Sorting orders each area's headers by date key, equal keys in the order
// they had, each reader record moving with its header; nothing else changes.
void check_sorted(const run::PacketFiles& merged, bool with_xti, const Finished& finished,
                  const Bytes& fti_before, const Bytes& xti_before) {
    const Bytes fti = read_bytes(merged.fti);
    const Bytes xti = with_xti ? read_bytes(merged.xti) : Bytes{};
    if (fti.size() != fti_before.size() || xti.size() != xti_before.size()) {
        fail("sorting changed a file's length");
    }
    for (const AreaSpan& area : finished.areas) {
        std::vector<std::size_t> order(area.count);
        for (std::size_t i = 0; i < area.count; ++i) order[i] = area.first + i;
        auto key = [&](std::size_t m) {
            return post::date_key(records::fti_message_date(
                records::fti_at(fti_before, m * records::k_fti_record_size)));
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
        for (std::size_t i = 0; i < area.count; ++i) {
            const std::size_t to = area.first + i;
            const std::size_t from = order[i];
            if (!std::equal(
                    fti.begin() + static_cast<std::ptrdiff_t>(to * records::k_fti_record_size),
                    fti.begin() +
                        static_cast<std::ptrdiff_t>((to + 1) * records::k_fti_record_size),
                    fti_before.begin() +
                        static_cast<std::ptrdiff_t>(from * records::k_fti_record_size))) {
                fail("a sorted area's headers are not in date order");
            }
            if (with_xti && (xti[to * 2] != xti_before[from * 2] ||
                             xti[to * 2 + 1] != xti_before[from * 2 + 1])) {
                fail("a reader record did not move with its header");
            }
        }
    }
}

// The command line of the input's switches.
run::Options options_of(const fuzz::PacketInput& input) {
    run::Options options;
    options.packet_id = k_packet_id;
    options.switches.X = input.no_xti ? 0 : 1;
    options.switches.D = input.dup_check ? 1 : 0;
    options.switches.S = input.sort ? 1 : 0;
    options.switches.A = input.single_area ? input.area : 0;
    options.switches.N = input.new_files ? 1 : 0;
    return options;
}

// The input's packages as the package loop takes them, each laid out in turn.
mgx::PackageSource laid_out(const fuzz::PacketInput& input) {
    mgx::PackageSource source;
    for (std::size_t i = 0; i < input.packages.size(); ++i) {
        source.files.push_back({"MYBBS.P" + std::to_string(i + 1), "", 0, i});
    }
    source.unpack = [&input](const platform::FoundFile& found, std::uint64_t) {
        run::clear_dir(run::k_source_dir);
        unpack(input.packages.at(static_cast<std::size_t>(found.inode)));
        return packages::take_unpacked_packet(found.name, run::PackerKind::zip, k_packet_id);
    };
    return source;
}

// The run of the input from the package loop to sorting, each step checked.
void merge_and_check(const fuzz::PacketInput& input, const run::Options& options,
                     merge::MergeState& merging) {
    const run::PackagesSeen seen = mgx::merge_packages(options, laid_out(input), merging);
    if (seen.merged == 0) return;
    mgx::assemble_packet(options, merging);
    const bool with_xti = options.switches.X != 0;
    const run::PacketFiles& merged = merging.merged;
    const Finished finished = check_assembled_packet(merging, with_xti);
    if (with_xti && options.switches.D != 0) {
        const Bytes before = read_bytes(merged.xti);
        post::mark_duplicates(merged);
        check_marks(merged, finished, before);
    }
    if (options.switches.S != 0) {
        const Bytes fti = read_bytes(merged.fti);
        const Bytes xti = with_xti ? read_bytes(merged.xti) : Bytes{};
        post::sort_by_date(merged, with_xti);
        check_sorted(merged, with_xti, finished, fti, xti);
    }
}

// A run of damaged packets may end only for what damage can cause: an area
// or a table past its 16-bit limit, a file that cannot be read or written.
void check_end(const run::RunEnd& end) {
    const int code = run::status_code(end);
    if (code < 240 || code > 248) fail("a run ended with a status that no damaged packet gives");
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
            if (name == "-artifact_prefix=" || name == "-exact_artifact_path=")
                artifact_prefix = true;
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
    std::string pattern =
        std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/mgx-fuzz-packet-XXXXXX";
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
    const fuzz::PacketInput input = fuzz::parse_packet_input(data, size);
    run::clear_dir(run::k_source_dir);
    run::clear_dir(run::k_dest_dir);
    const run::Options options = options_of(input);
    merge::MergeState merging = merge::start_merging();
    merging.merged = run::merged_packet_files(options.packet_id);
    try {
        merge_and_check(input, options, merging);
    } catch (const run::RunEnd& end) {
        check_end(end);
    } catch (const std::bad_alloc& failure) {
        check_end(run::allocation_end(failure));
    }
    return 0;
}
