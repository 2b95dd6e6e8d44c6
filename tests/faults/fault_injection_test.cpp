// Every file and process operation of mgx failing in turn. A preloaded shim
// (fault_shim.c) fails the k-th call of one operation, or sends a signal
// there, in a /F run of three packages beside an older merged package that the
// search finds too, for every k a clean run reaches (on the log every 8th);
// after each run no package may have lost mail:
//
// - a package that is gone or changed is held by the merged package, which is
//   exactly what a clean run makes of some set of the inputs holding it;
// - a run that ends 0 made the merged package of all four inputs;
// - a run that ends otherwise (250, some mail left behind, excepted) or dies of
//   SIGINT, SIGTERM or SIGHUP changed nothing;
// - no work directory or $$_P_$$.TMP is left, and nothing crashed.
//
// After SIGKILL leftovers are allowed, but a second, normal run must make the
// merged package of what the killed run left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fault_runs.h"
#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::MgxTestDir;
using testsupport::RunOptions;
using testsupport::RunResult;

// ---- The scenario: an older merged package and three packages of three kinds

struct Input {
    std::string name;
    Bytes bytes;
    int age;  // seconds after a fixed moment; the search merges the oldest first
};

constexpr const char* k_merged = "MYBBS.000";
// Where the older merged package is kept when the change of names fails twice.
constexpr const char* k_kept = "MYBBS.OLD";
constexpr unsigned k_older = 1u;  // bit of the older merged package among the inputs
constexpr unsigned k_all = 0xFu;

void set_age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1700000000 + seconds)));
}

testsupport::Message message(const std::string& to, const std::string& subject,
                             const std::string& date, const std::string& text) {
    testsupport::Message m;
    m.to = to;
    m.subject = subject;
    m.date = date;
    m.text = text;
    return m;
}

testsupport::Area area(const std::string& number, const std::string& tag,
                       std::vector<testsupport::Message> messages) {
    testsupport::Area a;
    a.number = number;
    a.echotag = tag;
    a.title = tag + " chat";
    a.messages = std::move(messages);
    return a;
}

// Areas shared and not, a message that arrives twice (for /D), dates out of
// order (for /S), a bulletin of which the newer copy wins and NewFiles.BW (/N).
// The first package has no reader status file, so that one left over from
// the older merged package would show.
std::vector<Input> make_inputs() {
    MgxTestDir dir;
    testsupport::Packet older;
    older.areas = {
        area("1", "GENERAL",
             {message("John Doe", "Welcome", "05 Jan 97  10:00:00", "Welcome back, John.\n")}),
        area("2", "FIDO",
             {message("All", "Nodes", "03 Jan 97  09:00:00", "The nodelist is out.\n"),
              message("All", "Echoes", "01 Jan 97  08:00:00", "New echoes today.\n")})};
    for (testsupport::Area& a : older.areas) {
        for (testsupport::Message& m : a.messages) m.xti_flags = 0x01;
    }
    testsupport::Packet first;
    first.with_xti = false;
    first.areas = {
        area("1", "GENERAL",
             {message("All", "Lunch", "07 Jan 97  12:00:00", "Who comes to lunch?\n")}),
        area("3", "LOCAL",
             {message("John Doe", "Meeting", "06 Jan 97  18:00:00", "The meeting moves.\n"),
              message("All", "Party", "02 Jan 97  20:00:00", "A party on Friday.\n")})};
    testsupport::Packet second;
    second.areas = {area("2", "FIDO",
                         {message("All", "Nodes", "03 Jan 97  09:00:00", "The nodelist is out.\n"),
                          message("All", "Zones", "04 Jan 97  11:00:00", "Zone 2 is busy.\n")})};
    second.new_files = testsupport::to_bytes("NEWFILE1.ZIP  A new file\r\n");
    second.extra_files["BULLET1"] = testsupport::to_bytes("Bulletin, first edition\r\n");
    testsupport::Packet third;
    third.areas = {
        area("1", "GENERAL",
             {message("John Doe", "Re: Lunch", "08 Jan 97  13:00:00", "I come along.\n")}),
        area("2", "FIDO",
             {message("All", "Points", "09 Jan 97  14:00:00", "Points are welcome.\n")}),
        area("4", "FILES",
             {message("All", "Uploads", "10 Jan 97  15:00:00", "Uploads are open.\n")})};
    third.new_files = testsupport::to_bytes("NEWFILE2.ZIP  Another file\r\n");
    third.extra_files["BULLET1"] = testsupport::to_bytes("Bulletin, second edition\r\n");

    // The LHA package written by hand: jlha now and then cuts a member short.
    dir.put_package(ArchiveKind::zip, k_merged, testsupport::build_packet(older));
    dir.put_file("MYBBS.SU1",
                 testsupport::hand_lha(testsupport::members_of(testsupport::build_packet(first))));
    dir.put_package(ArchiveKind::arj, "MYBBS.SU2", testsupport::build_packet(second));
    dir.put_package(ArchiveKind::zip, "MYBBS.SU3", testsupport::build_packet(third));
    std::vector<Input> inputs;
    int age = 0;
    for (const char* name : {k_merged, "MYBBS.SU1", "MYBBS.SU2", "MYBBS.SU3"}) {
        inputs.push_back({name, testsupport::read_file(dir.work() / name), age});
        age += 10;
    }
    return inputs;
}

const std::vector<Input>& inputs() {
    static const std::vector<Input> made = make_inputs();
    return made;
}

void place(const MgxTestDir& dir, unsigned mask) {
    for (std::size_t i = 0; i < inputs().size(); ++i) {
        if ((mask & (1u << i)) == 0) continue;
        set_age(dir.put_file(inputs()[i].name, inputs()[i].bytes), inputs()[i].age);
    }
}

std::vector<std::string> mgx_args(bool remove) {
    std::vector<std::string> args = {"/D", "/S", "/N"};
    if (remove) args.insert(args.begin(), "/F");
    args.push_back("MYBBS.*");
    return args;
}

RunOptions answering_yes() {
    RunOptions options;
    options.input = testsupport::to_bytes("y");
    return options;
}

// ---- Merged packages, unpacked

std::optional<ArchiveKind> kind_of(const Bytes& b) {
    if (b.size() >= 2 && b[0] == 'P' && b[1] == 'K') return ArchiveKind::zip;
    if (b.size() >= 2 && b[0] == 0x60 && b[1] == 0xEA) return ArchiveKind::arj;
    if (b.size() >= 7 && b[2] == '-' && b[3] == 'l' && b[4] == 'h' && b[6] == '-')
        return ArchiveKind::lha;
    if (b.size() >= 4 && std::memcmp(b.data(), "Rar!", 4) == 0) return ArchiveKind::rar;
    return std::nullopt;
}

// Every member, read back with the real unpacker; nothing when it cannot be read whole.
std::optional<FileSet> members(const Bytes& package, const fs::path& scratch) {
    const std::optional<ArchiveKind> kind = kind_of(package);
    if (!kind) return std::nullopt;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // arj adds ".arj" to a name without an extension.
    const fs::path archive = scratch / "MERGED.000";
    testsupport::write_file(archive, package);
    const RunResult unpacked = testsupport::extract_archive(*kind, archive, scratch / "out");
    if (unpacked.exit_status != 0) return std::nullopt;
    FileSet files;
    for (const std::string& name : testsupport::list_tree(scratch / "out")) {
        files[name] = testsupport::read_file(scratch / "out" / name);
    }
    fs::remove_all(scratch);
    return files;
}

// What a clean run makes of the packages in `place_inputs` (without /F, as removal
// does not change the merged package).
template <typename Place>
FileSet clean_merge(Place&& place_inputs) {
    MgxTestDir dir;
    place_inputs(dir);
    const RunResult run = dir.run_mgx(mgx_args(false));
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    std::optional<FileSet> files;
    if (fs::exists(dir.work() / k_merged)) {
        files = members(testsupport::read_file(dir.work() / k_merged), dir.root() / "unpacked");
    }
    EXPECT_TRUE(files.has_value()) << "a clean run made no readable merged package\n"
                                   << run.log_text();
    return files.value_or(FileSet{});
}

// The merged package of the inputs of `mask`, from a clean run.
const FileSet& reference(unsigned mask) {
    static std::map<unsigned, FileSet> made;
    const auto found = made.find(mask);
    if (found != made.end()) return found->second;
    return made[mask] = clean_merge([mask](const MgxTestDir& dir) { place(dir, mask); });
}

// ---- Runs under the shim

using faults::Injection;
using faults::Report;

RunResult run_injected(const MgxTestDir& dir, const Injection& injection, Report& report) {
    return faults::run_injected(dir, injection, mgx_args(true), report);
}

// The calls a clean run makes, per operation, and what each one is on.
const Report& clean_run() {
    static const Report report = [] {
        MgxTestDir dir;
        place(dir, k_all);
        Report made;
        Injection counting;
        counting.trace = true;
        const RunResult run = run_injected(dir, counting, made);
        EXPECT_EQ(run.exit_status, 0) << run.log_text() << run.errors_text();
        return made;
    }();
    return report;
}

const std::map<std::string, long>& clean_counts() { return clean_run().counts; }

long total_calls() {
    long total = 0;
    for (const auto& [op, n] : clean_counts()) total += n;
    return total;
}

// The archiver a killed mgx started goes on alone; this process adopts such
// orphans (instead of init, which may reap them late), so that it can wait for them.
void adopt_orphans() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

// Waits until every process of the killed run's group has ended.
void wait_for_group(long pid) {
    if (pid <= 0) return;
    int status = 0;
    while (::waitpid(-static_cast<pid_t>(pid), &status, 0) > 0 || errno == EINTR) {
    }
}

// ---- Judging what a run left

enum class Ending { exit, catchable_signal, kill };

bool holds_text(const Bytes& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

std::string names_of(unsigned mask) {
    std::string names;
    for (std::size_t i = 0; i < inputs().size(); ++i) {
        if ((mask & (1u << i)) != 0) names += (names.empty() ? "" : ", ") + inputs()[i].name;
    }
    return names;
}

// How a merged package differs from the one expected, member by member.
std::string difference(const FileSet& got, const FileSet& expected) {
    std::string text;
    auto add = [&](const std::string& what) { text += (text.empty() ? "" : ", ") + what; };
    for (const auto& [name, bytes] : expected) {
        const auto found = got.find(name);
        if (found == got.end()) {
            add("no " + name);
        } else if (found->second != bytes) {
            add(name + " differs from a clean run's");
        }
    }
    for (const auto& [name, bytes] : got) {
        if (expected.count(name) == 0) add("an extra " + name);
    }
    return text;
}

bool is_input(const std::string& name) {
    return std::any_of(inputs().begin(), inputs().end(),
                       [&](const Input& in) { return in.name == name; });
}

// A run whose change of names could neither reach the disk nor be undone
// keeps the older merged package under a name of its own and says so: then
// every package stays, and the new merged package is that of all of them.
std::vector<std::string> kept_older_problems(const MgxTestDir& dir, const RunResult& run) {
    std::vector<std::string> problems;
    if (run.term_signal != 0 || run.exit_status != 246) {
        problems.push_back("kept " + std::string(k_kept) + " yet ended " +
                           std::to_string(run.exit_status));
    }
    if (!holds_text(run.log, std::string(k_merged) +
                                 " is the new merged package; the older one is " + k_kept + ": ")) {
        problems.push_back("kept " + std::string(k_kept) + " without saying so");
    }
    if (testsupport::read_file(dir.work() / k_kept) != inputs()[0].bytes) {
        problems.push_back(std::string(k_kept) + " is not the older merged package");
    }
    for (std::size_t i = 1; i < inputs().size(); ++i) {
        const fs::path path = dir.work() / inputs()[i].name;
        if (!fs::exists(path) || testsupport::read_file(path) != inputs()[i].bytes) {
            problems.push_back("changed " + inputs()[i].name);
        }
    }
    for (const std::string& entry : run.files) {
        if (!is_input(entry) && entry != "MGX.LOG" && entry != k_kept) {
            problems.push_back("left " + entry + " behind");
        }
    }
    const std::optional<FileSet> merged =
        members(testsupport::read_file(dir.work() / k_merged), dir.root() / "judged");
    if (merged != reference(k_all)) {
        problems.push_back(std::string(k_merged) + " is not the merge of every package");
    }
    return problems;
}

// Every problem with what `run` left in `dir`, in words; none when it lost nothing.
std::vector<std::string> problems_of(const MgxTestDir& dir, const RunResult& run, Ending ending,
                                     int signal = 0) {
    std::vector<std::string> problems;
    if (fs::exists(dir.work() / k_kept)) {
        problems = kept_older_problems(dir, run);
    }
    if (run.timed_out) problems.push_back("timed out");
    for (const char* crash : {"Sanitizer", "runtime error:", "terminate called"}) {
        if (holds_text(run.errors, crash) || holds_text(run.output, crash)) {
            problems.push_back(std::string("reported '") + crash + "'");
        }
    }
    const bool exited = run.term_signal == 0;
    const int status = run.exit_status;
    const bool known_status = status == 0 || (status >= 240 && status <= 248) || status == 250;
    if (exited && !known_status) problems.push_back("ended with " + std::to_string(status));
    if (!exited && (ending == Ending::exit || run.term_signal != signal)) {
        problems.push_back("died of signal " + std::to_string(run.term_signal));
    }
    if (!exited && ending == Ending::catchable_signal &&
        !holds_text(run.log, "MGX: Interrupted, Return Code = " + std::to_string(128 + signal))) {
        problems.push_back("died of the signal without logging the interrupt");
    }
    // A run that notices the signal dies of it; one that is past its last
    // look at it finishes. Any other ending blames something else.
    if (exited && status != 0 && ending == Ending::catchable_signal) {
        problems.push_back("ended " + std::to_string(status) + " instead of dying of the signal");
    }

    if (fs::exists(dir.work() / k_kept)) return problems;
    if (ending != Ending::kill) {
        for (const std::string& entry : run.files) {
            if (!is_input(entry) && entry != "MGX.LOG") {
                problems.push_back("left " + entry + " behind");
            }
        }
    }

    unsigned changed = 0;
    for (std::size_t i = 0; i < inputs().size(); ++i) {
        const fs::path path = dir.work() / inputs()[i].name;
        if (!fs::exists(path) || testsupport::read_file(path) != inputs()[i].bytes) {
            changed |= 1u << i;
        }
    }
    const bool new_merged = fs::exists(dir.work() / k_merged) && (changed & k_older) != 0;
    std::optional<unsigned> merged_from;
    if (new_merged) {
        const std::optional<FileSet> merged =
            members(testsupport::read_file(dir.work() / k_merged), dir.root() / "judged");
        for (unsigned mask = 1; merged && mask <= k_all; ++mask) {
            if ((mask & changed) == changed && reference(mask) == *merged) merged_from = mask;
        }
        if (!merged_from) {
            problems.push_back(std::string(k_merged) +
                               " is not the merge of any set of packages holding " +
                               names_of(changed) +
                               (merged ? " (" + difference(*merged, reference(changed)) + ")"
                                       : std::string(" (unreadable)")));
        }
    } else if (changed != 0) {
        problems.push_back("lost " + names_of(changed));
    }
    if (exited && status == 0 && merged_from != k_all) {
        problems.push_back("ended 0 without the merged package of every package");
    }
    const bool may_change = (exited && (status == 0 || status == 250)) || ending == Ending::kill;
    if (!may_change && changed != 0) {
        problems.push_back((exited ? "ended " + std::to_string(status) : std::string("died")) +
                           " yet changed " + names_of(changed));
    }
    return problems;
}

std::string tail_of(const Bytes& text, std::size_t lines) {
    const std::string all = testsupport::to_string(text);
    std::size_t at = all.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) {
        at = all.rfind('\n', at - 1);
    }
    return at == std::string::npos ? all : all.substr(at + 1);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts) all += (all.empty() ? "" : "; ") + part;
    return all;
}

std::string fired_text(const Report& report) {
    return report.fired.empty() ? std::string("(never reached)") : report.fired.front();
}

// ---- The sweep over every call of each operation

bool is_work_dir(const std::string& what) { return what == "$$_S_$$.TMP" || what == "$$_D_$$.TMP"; }

struct OperationCase {
    const char* label;
    const char* op;
    int error;
    bool short_write;
    int shards = 1;  // CTest tests that share its calls, each taking every shards-th one
    bool (*only_on)(const std::string& what) = nullptr;  // the calls on some paths only
};

const OperationCase k_operations[] = {
    {"open", "open", EACCES, false},
    {"read", "read", EIO, false},
    {"write", "write", ENOSPC, false},
    {"short_write", "write", ENOSPC, true},
    {"close", "close", EIO, false},
    {"fsync", "fsync", EIO, false},
    {"rename", "rename", EIO, false},
    {"unlink", "unlink", EACCES, false},
    {"spawn", "spawn", EAGAIN, false},
    {"seek", "seek", EINVAL, false},
    {"opendir", "opendir", EMFILE, false},
    {"readdir", "readdir", EIO, false, 2},
    {"stat", "stat", EIO, false, 3},
    // Each lstat of a work directory, also where it is gone.
    {"work_dir_stat", "stat", EIO, false, 1, is_work_dir},
    {"work_dir_stat_gone", "stat", ENOENT, false, 1, is_work_dir},
    // A file system without locks, and any other failure of the lock.
    {"flock_no_locks", "flock", ENOLCK, false},
    {"flock_unsupported", "flock", EOPNOTSUPP, false},
    {"flock", "flock", EIO, false},
    // A link refused: the package is copied instead.
    {"link", "link", EXDEV, false},
};

// The bulk copies: the kernel's copy of each later DAT refused (EXDEV, ENOSYS),
// failing (EIO) or cut short, and every rename, the first DAT's among them,
// refused as across file systems.
const OperationCase k_bulk_copy_operations[] = {
    {"copy_file_range_exdev", "copy_file_range", EXDEV, false},
    {"copy_file_range_enosys", "copy_file_range", ENOSYS, false},
    {"copy_file_range_eio", "copy_file_range", EIO, false},
    {"copy_file_range_short", "copy_file_range", 0, true},
    {"rename_exdev", "rename", EXDEV, false},
};

struct SweepCase {
    OperationCase operation;
    int shard;
};

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;
    auto add = [&](const OperationCase& operation) {
        for (int shard = 0; shard < operation.shards; ++shard) cases.push_back({operation, shard});
    };
    for (const OperationCase& operation : k_operations) add(operation);
    for (const OperationCase& operation : k_bulk_copy_operations) add(operation);
    return cases;
}

std::string label_of(const SweepCase& c) {
    if (c.operation.shards == 1) return c.operation.label;
    return std::string(c.operation.label) + "_" + std::to_string(c.shard + 1) + "of" +
           std::to_string(c.operation.shards);
}

void PrintTo(const SweepCase& c, std::ostream* os) { *os << label_of(c); }

// The log is opened, written and closed for every line, each time by the same
// few lines of code whose failures are let pass by design: every 8th of its
// calls is failed. Every other call is failed in turn.
constexpr long k_log_stride = 8;

bool is_log(const std::string& what) { return what == "MGX.LOG"; }

struct Chosen {
    std::vector<long> calls;  // k of the calls to fail, from 1
    long log_calls = 0;       // calls on the log, of which every k_log_stride-th is chosen
};

Chosen calls_to_fail(const OperationCase& c) {
    Chosen chosen;
    const auto traced = clean_run().calls.find(c.op);
    if (traced == clean_run().calls.end()) return chosen;
    for (std::size_t i = 0; i < traced->second.size(); ++i) {
        if (c.only_on != nullptr && !c.only_on(traced->second[i])) continue;
        const bool log = is_log(traced->second[i]);
        if (!log || chosen.log_calls % k_log_stride == 0)
            chosen.calls.push_back(static_cast<long>(i) + 1);
        if (log) ++chosen.log_calls;
    }
    return chosen;
}

class EveryCall : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EveryCall, FailingLosesNoMail) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha);
    const OperationCase& c = GetParam().operation;
    const long calls = clean_counts().count(c.op) != 0 ? clean_counts().at(c.op) : 0;
    ASSERT_GT(calls, 0) << "a clean run makes no " << c.op << " call";
    const Chosen chosen = calls_to_fail(c);
    ASSERT_FALSE(chosen.calls.empty()) << "a clean run makes no " << c.label << " call";
    ASSERT_EQ(clean_run().calls.at(c.op).size(), static_cast<std::size_t>(calls));
    long tried = 0;
    long violations = 0;
    for (std::size_t i = static_cast<std::size_t>(GetParam().shard); i < chosen.calls.size();
         i += static_cast<std::size_t>(c.shards)) {
        const long k = chosen.calls[i];
        ++tried;
        MgxTestDir dir;
        place(dir, k_all);
        Report report;
        const RunResult run = run_injected(dir, {c.op, k, c.error, c.short_write, 0}, report);
        EXPECT_FALSE(report.fired.empty())
            << c.label << " #" << k << " never came: this run made other calls than a clean one";
        const std::vector<std::string> problems = problems_of(dir, run, Ending::exit);
        if (problems.empty()) continue;
        ++violations;
        ADD_FAILURE() << c.label << " " << fired_text(report) << " (" << std::strerror(c.error)
                      << "), status " << run.exit_status << ": " << joined(problems) << "\n"
                      << tail_of(run.log, 12) << run.errors_text();
    }
    std::cout << "[ faults   ] " << label_of(GetParam()) << " (" << std::strerror(c.error)
              << "): a clean run makes " << calls << " calls, " << chosen.log_calls
              << " of them on the log; " << tried << " failed one by one here, " << violations
              << " violation(s)\n";
    RecordProperty("calls", static_cast<int>(calls));
    RecordProperty("tried", static_cast<int>(tried));
    RecordProperty("violations", static_cast<int>(violations));
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryCall, ::testing::ValuesIn(sweep_cases()),
                         [](const ::testing::TestParamInfo<SweepCase>& param) {
                             return label_of(param.param);
                         });

// ---- Two faults in one run around the change of names

// The renames of the change of names (the exchange, its trade back, and
// where names cannot be traded the older package stepping aside, the new one
// taking the name and the older one stepping back) and the fsyncs, failed two
// at a time: an exchange refused and then the directory's fsync failing, the
// fsync failing and then the trade back, and every other pair.
TEST(TwoFaults, AroundTheChangeOfNamesLoseNoMail) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha);
    std::vector<faults::Fault> calls;
    for (long k = 1; k <= clean_counts().at("rename") + 3; ++k) {
        calls.push_back({"rename", k, EINVAL});
    }
    for (long k = 1; k <= clean_counts().at("fsync"); ++k) calls.push_back({"fsync", k, EIO});
    long tried = 0;
    long kept = 0;
    long violations = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        for (std::size_t j = i + 1; j < calls.size(); ++j) {
            ++tried;
            MgxTestDir dir;
            place(dir, k_all);
            Injection injection{calls[i].op, calls[i].at, calls[i].error};
            injection.second = calls[j];
            Report report;
            const RunResult run = run_injected(dir, injection, report);
            if (fs::exists(dir.work() / k_kept)) ++kept;
            const std::vector<std::string> problems = problems_of(dir, run, Ending::exit);
            if (problems.empty()) continue;
            ++violations;
            ADD_FAILURE() << calls[i].op << " #" << calls[i].at << " and " << calls[j].op << " #"
                          << calls[j].at << " (fired: " << joined(report.fired) << "), status "
                          << run.exit_status << ": " << joined(problems) << "\n"
                          << tail_of(run.log, 12) << run.errors_text();
        }
    }
    std::cout << "[ faults   ] two faults around the change of names: " << tried << " pairs, "
              << kept << " kept the older merged package as " << k_kept << ", " << violations
              << " violation(s)\n";
    EXPECT_GT(kept, 0) << "no pair reached the keeping of the older merged package";
    RecordProperty("tried", static_cast<int>(tried));
    RecordProperty("violations", static_cast<int>(violations));
}

// The sweep relies on a run making the same calls each time.
TEST(CleanRun, MakesTheSameCallsEachTimeAndLosesNothing) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha);
    MgxTestDir dir;
    place(dir, k_all);
    Report report;
    Injection counting;
    counting.trace = true;
    const RunResult run = run_injected(dir, counting, report);
    EXPECT_EQ(report.counts, clean_counts());
    EXPECT_EQ(report.calls, clean_run().calls);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", k_merged}));
    EXPECT_TRUE(problems_of(dir, run, Ending::exit).empty())
        << joined(problems_of(dir, run, Ending::exit));
    for (const auto& [op, n] : clean_counts())
        std::cout << "[ faults   ] " << op << ": " << n << " calls\n";
}

// ---- Signals at points spread over a run

struct SignalCase {
    const char* label;
    int signal;
};

const SignalCase k_signals[] = {
    {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};

// Points of a run: evenly spread over all its calls; just after each archiver
// starts (while it unpacks, packs or tests); around the replacement of the
// merged package; and before each removal of a merged package.
std::vector<Injection> signal_points(int signal) {
    constexpr long k_spread = 16;
    std::vector<Injection> points;
    const long total = total_calls();
    for (long i = 1; i <= k_spread; ++i)
        points.push_back({"any", i * total / k_spread, 0, false, signal});
    for (const char* op : {"spawn", "rename", "fsync"}) {
        for (long k = 1; k <= clean_counts().at(op); ++k)
            points.push_back({op, k, 0, false, signal});
    }
    const std::vector<std::string>& unlinked = clean_run().calls.at("unlink");
    for (std::size_t i = 0; i < unlinked.size(); ++i) {
        if (unlinked[i].rfind("MYBBS.", 0) == 0) {
            points.push_back({"unlink", static_cast<long>(i) + 1, 0, false, signal});
        }
    }
    return points;
}

// What a normal run after a SIGKILL must make: the merged package of the
// packages the killed run left, as a clean directory gives it.
FileSet merge_of_what_is_left(const MgxTestDir& killed) {
    struct Left {
        std::string name;
        Bytes bytes;
        fs::file_time_type time;
    };
    std::vector<Left> left;
    for (const Input& input : inputs()) {
        const fs::path path = killed.work() / input.name;
        if (fs::exists(path))
            left.push_back({input.name, testsupport::read_file(path), fs::last_write_time(path)});
    }
    return clean_merge([&](const MgxTestDir& dir) {
        for (const Left& l : left) fs::last_write_time(dir.put_file(l.name, l.bytes), l.time);
    });
}

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

class SignalAt : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAt, PointsSpreadOverARunLoseNoMail) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha);
    const SignalCase& c = GetParam();
    const std::vector<Injection> points = signal_points(c.signal);
    if (c.signal == SIGKILL) adopt_orphans();
    long violations = 0;
    for (const Injection& point : points) {
        MgxTestDir dir;
        place(dir, k_all);
        Report report;
        const RunResult run = run_injected(dir, point, report);
        std::vector<std::string> problems = problems_of(
            dir, run, c.signal == SIGKILL ? Ending::kill : Ending::catchable_signal, c.signal);
        if (c.signal == SIGKILL) {
            wait_for_group(report.pid);
            const FileSet expected = merge_of_what_is_left(dir);
            const RunResult second = dir.run_mgx(mgx_args(true), answering_yes());
            if (second.exit_status != 0) {
                problems.push_back("the run after it ended " + std::to_string(second.exit_status));
            }
            for (const std::string& entry : second.files) {
                if (entry.rfind("$$_", 0) == 0)
                    problems.push_back("the run after it left " + entry);
            }
            const std::optional<FileSet> merged =
                fs::exists(dir.work() / k_merged)
                    ? members(testsupport::read_file(dir.work() / k_merged), dir.root() / "second")
                    : std::nullopt;
            if (merged != expected) {
                problems.push_back(
                    "the run after it did not make the merged package of what was left");
            }
            if (!problems.empty()) problems.push_back("second run:\n" + tail_of(second.log, 12));
        }
        if (problems.empty()) continue;
        ++violations;
        ADD_FAILURE() << c.label << " at " << fired_text(report) << ": " << joined(problems) << "\n"
                      << tail_of(run.log, 12) << run.errors_text();
    }
    std::cout << "[ faults   ] " << c.label << ": " << points.size() << " points, " << violations
              << " violation(s)\n";
    RecordProperty("points", static_cast<int>(points.size()));
    RecordProperty("violations", static_cast<int>(violations));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAt, ::testing::ValuesIn(k_signals),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                             return std::string(param.param.label);
                         });

// ---- The kernel's copy refused or stalled: the rest of that DAT read and written

struct FallbackCase {
    const char* label;
    int error;
    bool short_copy;
    bool copies_nothing;
};

// Each later DAT is one kernel copy in a clean run. A refusal, or a copy that
// gives 0, sends the rest of that DAT through the buffered copy (no second
// kernel copy for it); half a copy is followed by a kernel copy of the rest.
TEST(KernelCopy, RefusedOrStalledCopyFallsBackAndMergesAlike) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha);
    const FallbackCase cases[] = {{"EXDEV", EXDEV, false, false},
                                  {"ENOSYS", ENOSYS, false, false},
                                  {"EOPNOTSUPP", EOPNOTSUPP, false, false},
                                  {"EINVAL", EINVAL, false, false},
                                  {"no bytes", 0, false, true},
                                  {"half the bytes", 0, true, false}};
    const long copies = clean_counts().at("copy_file_range");
    ASSERT_EQ(copies, 3) << "every DAT but the first is copied by the kernel";
    for (const FallbackCase& c : cases) {
        for (long k = 1; k <= copies; ++k) {
            MgxTestDir dir;
            place(dir, k_all);
            Injection injection{"copy_file_range", k, c.error, c.short_copy, 0};
            injection.copies_nothing = c.copies_nothing;
            Report report;
            const RunResult run = run_injected(dir, injection, report);
            EXPECT_EQ(run.exit_status, 0) << c.label << " #" << k << "\n" << tail_of(run.log, 12);
            EXPECT_EQ(report.fired.size(), 1u) << c.label << " #" << k;
            EXPECT_EQ(report.counts.at("copy_file_range"), copies + (c.short_copy ? 1 : 0))
                << c.label << " #" << k;
            EXPECT_EQ(joined(problems_of(dir, run, Ending::exit)), "") << c.label << " #" << k;
        }
    }
}

}  // namespace
