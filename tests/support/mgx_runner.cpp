/*
 * Runs the mgx program on packages laid out in a test directory and reads back what it wrote.
 * Packages are packed into the work directory with a chosen time for their contents, and the
 * archive files then get times of their own, 100 seconds apart. The program runs in that directory
 * with a home of its own, and the merged archive is unpacked beside it into a set of files. The
 * same list of packages can be turned into input for the merge model, so that a test can compare
 * the two results.
 */
#include "support/mgx_runner.h"

#include <sys/stat.h>

#include "support/archive_tools.h"
#include "support/dos_time.h"

namespace testsupport {

std::string mgx_binary() { return MGX_BINARY; }

RunOptions interrupt_when(std::string text, int signal, bool whole_group) {
    RunOptions options;
    options.signal = SignalStep{std::move(text), signal, whole_group};
    return options;
}

MgxTestDir::MgxTestDir() {
    // create_directory makes one level only, so the parent of each directory must be there
    // already.
    for (const auto& dir : {work(), bin(), home()}) std::filesystem::create_directory(dir);
}

std::filesystem::path MgxTestDir::put_file(const std::string& name,
                                           std::span<const std::uint8_t> bytes) const {
    write_file(work() / name, bytes);
    return work() / name;
}

void MgxTestDir::put_files(const FileSet& files) const { write_files(work(), files); }

std::filesystem::path MgxTestDir::put_package(ArchiveKind kind, const std::string& name,
                                              const FileSet& files) const {
    return pack_files(kind, work() / name, files);
}

// The fake is a shell script, which needs the execute bit before it can be started by name; a
// plain file write does not set it.
std::filesystem::path MgxTestDir::make_fake_program(const std::string& name,
                                                    const std::string& body) const {
    const std::filesystem::path path = bin() / name;
    write_file(path, to_bytes("#!/bin/sh\n" + body + "\n"));
    ::chmod(path.c_str(), 0755);
    return path;
}

// The directory of fakes comes first, so a fake hides a system program of the same name, while the
// scripts can still use the ordinary tools.
std::string MgxTestDir::path_with_fakes() const { return bin().string() + ":/usr/bin:/bin"; }

// The root is opened too, because a user needs search permission on each parent directory to reach
// what lies below. Files inside keep their modes.
void MgxTestDir::open_to_everyone() const {
    for (const auto& dir : {root(), work(), bin(), home()}) {
        ::chmod(dir.c_str(), 0777);
    }
}

RunResult MgxTestDir::run(const std::string& program, const std::vector<std::string>& args,
                          RunOptions options) const {
    // A home set by the caller is kept; otherwise the run gets the test's own, not that of the
    // user who runs the tests.
    if (!options.home) {
        options.home = home();
    }
    return run_program_in(work(), program, args, options);
}

RunResult MgxTestDir::run_mgx(const std::vector<std::string>& args, RunOptions options) const {
    return run(mgx_binary(), args, std::move(options));
}

// The stamp is handed to the packing for the contents; the time of the archive file itself is a
// separate matter, which the callers set afterwards.
std::filesystem::path put_stamped_package(const MgxTestDir& dir, ArchiveKind kind,
                                          const std::string& name, const FileSet& files,
                                          long long inf_stamp) {
    return pack_files(kind, dir.work() / name, files, stamp_time(inf_stamp));
}

// inf_stamps needs an entry for each packet, as it is read by the same index.
void put_packages(const MgxTestDir& dir, const std::vector<FileSet>& packets,
                  const std::vector<int>& inf_stamps, ArchiveKind kind, const std::string& id) {
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::string name = id + ".SU" + std::to_string(i + 1);
        const auto path = put_stamped_package(dir, kind, name, packets[i], inf_stamps[i]);
        std::filesystem::last_write_time(path, stamp_time(100000 + 100 * static_cast<int>(i)));
    }
}

FileSet read_merged_package(const MgxTestDir& dir, ArchiveKind kind, const std::string& name,
                            bool upper_case) {
    const std::filesystem::path out = dir.root() / "merged";
    // What an earlier call unpacked is removed first, or its files would be read as part of this
    // package.
    std::filesystem::remove_all(out);
    const RunResult unpacked = extract_archive(kind, dir.work() / name, out);
    EXPECT_EQ(unpacked.exit_status, 0) << unpacked.output_text() << unpacked.errors_text();
    return read_tree(out, upper_case);
}

std::string as_transcript(const std::string& text, const MgxTestDir& dir) {
    std::string out = without_requests(normalised(text));
    // Paths that differ between machines and runs become fixed words, so that a transcript can be
    // compared with a stored text.
    out = replace_all(out, mgx_binary(), "<mgx>");
    return replace_all(out, dir.home().string(), "<home>");
}

MergeRun run_on_packages(const MgxTestDir& dir, const std::vector<RunPackage>& packages,
                         std::vector<std::string> switches, RunOptions options) {
    for (std::size_t i = 0; i < packages.size(); ++i) {
        // Names run against the file times: of three packages the first is P3 at 100000 and the
        // last P1 at 100200, so ordering by name would give the reverse of ordering by time.
        const std::string name = "MYBBS.P" + std::to_string(packages.size() - i);
        const auto path = put_stamped_package(dir, packages[i].kind, name, packages[i].files,
                                              packages[i].inf_stamp);
        std::filesystem::last_write_time(path,
                                         stamp_time(100000 + 100 * static_cast<long long>(i)));
    }
    switches.push_back("MYBBS.*");
    MergeRun outcome{dir.run_mgx(switches, std::move(options)), {}};
    EXPECT_EQ(outcome.run.exit_status, 0) << outcome.run.output_text() << outcome.run.errors_text();
    // The merged archive is expected in the kind of the last package, with ZIP in place of RAR.
    // The list must not be empty, since its last element is read.
    const ArchiveKind last =
        packages.back().kind == ArchiveKind::rar ? ArchiveKind::zip : packages.back().kind;
    outcome.merged = read_merged_package(dir, last, "MYBBS.000", true);
    return outcome;
}

// The order of the list is kept as the merge order. For RAR the stamp comes from k_unix_stamp,
// less 1600000000 to bring it to the scale of the others, and inf_stamp is ignored.
std::vector<ModelPackage> model_packages(const std::vector<RunPackage>& packages) {
    std::vector<ModelPackage> model;
    for (const RunPackage& package : packages) {
        model.push_back({package.files, package.kind == ArchiveKind::rar
                                            ? static_cast<long long>(k_unix_stamp) - 1600000000
                                            : package.inf_stamp});
    }
    return model;
}

}  // namespace testsupport
