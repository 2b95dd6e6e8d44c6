/*
 * Runs the installed archivers to make, list and unpack packages. pack_files stages the files in a
 * hidden directory, lets the archiver write its package there and renames that into place, while
 * RAR bytes come from hand_rar. list_archive and extract_archive pick a reader by kind, and small
 * parsers reduce the arj and lhasa listings to member names.
 */
#include "support/archive_tools.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/hand_archives.h"

namespace testsupport {
namespace {

// Splits at newlines and drops one carriage return from the end of each line. Empty lines are
// kept, and a last line without a newline still counts.
std::vector<std::string> lines_of(const Bytes& output) {
    std::vector<std::string> lines;
    std::istringstream in(to_string(output));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

RunResult run_tool(const std::filesystem::path& dir, const std::string& program,
                   const std::vector<std::string>& args) {
    RunResult result = run_program_in(dir, program, args);
    result.log.clear();
    return result;
}

std::vector<std::string> names_in(const FileSet& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    return names;
}

// arj v prints "001) name" before each member's detail lines.
std::vector<std::string> arj_names(const Bytes& output) {
    std::vector<std::string> names;
    for (const std::string& line : lines_of(output)) {
        // For "001) MYBBS.DAT" digits is 3, the two characters there are ") " and the name starts
        // at 5. A line that starts with no digit gives 0, and an empty or all-digit line gives
        // npos; both are passed over.
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits != 0 && digits != std::string::npos && line.compare(digits, 2, ") ") == 0) {
            names.push_back(line.substr(digits + 2));
        }
    }
    return names;
}

// lhasa l prints fixed columns between two dashed rules; the name starts at column 51.
std::vector<std::string> lhasa_names(const Bytes& output) {
    std::vector<std::string> names;
    int rules = 0;
    for (const std::string& line : lines_of(output)) {
        // Only lines after the first rule and before the second are members, which leaves out the
        // column titles above and the totals below.
        if (line.rfind("----------", 0) == 0) {
            ++rules;
        } else if (rules == 1 && line.size() > 51) {
            names.push_back(line.substr(51));
        }
    }
    return names;
}

}  // namespace

std::filesystem::path pack_files(ArchiveKind kind, const std::filesystem::path& archive,
                                 const FileSet& files,
                                 std::optional<std::filesystem::file_time_type> member_time) {
    // RAR needs no staging and leaves here, so member_time has no effect on it.
    if (kind == ArchiveKind::rar) {
        write_file(archive, hand_rar(members_of(files)));
        return archive;
    }
    // Beside the target, so that the rename below stays on one file system; for MYBBS.SU0 it is
    // .stage-MYBBS.SU0.
    const std::filesystem::path stage =
        archive.parent_path() / (".stage-" + archive.filename().string());
    // Clears what an interrupted run may have left: an old archive in there would pass the check
    // for success below.
    std::filesystem::remove_all(stage);
    write_files(stage, files);
    // Done after the files are written, since writing sets the time anew, and before the archiver
    // reads it.
    if (member_time) {
        for (const auto& [name, bytes] : files) {
            std::filesystem::last_write_time(stage / name, *member_time);
        }
    }
    std::vector<std::string> args;
    std::string program;
    // The archiver writes to a name with its own usual extension; the rename gives the package its
    // final one.
    std::string made;
    switch (kind) {
        case ArchiveKind::zip:
            program = "/usr/bin/zip";
            made = "out.zip";
            args = {"-j", "-q", "-X", made};
            break;
        case ArchiveKind::arj:
            program = "/usr/bin/arj";
            made = "out.arj";
            args = {"a", "-e", "-y", "-i", "-2d", made};
            break;
        case ArchiveKind::lha:
            program = "/usr/bin/jlha";
            made = "out.lzh";
            args = {"c1o7q", made};
            break;
        case ArchiveKind::rar:
            break;
    }
    const std::vector<std::string> names = names_in(files);
    // The archiver runs inside the stage, so these relative names are stored without any
    // directory.
    args.insert(args.end(), names.begin(), names.end());
    const RunResult result = run_tool(stage, program, args);
    // jlha exits 0 even when it wrote nothing, so success is the archive being there.
    if (!std::filesystem::exists(stage / made)) {
        ADD_FAILURE() << program << " made no archive (status " << result.exit_status
                      << "): " << result.output_text() << result.errors_text();
    } else {
        std::filesystem::rename(stage / made, archive);
    }
    // Also reached when no archive was made. Tests that list the directory expect to find the
    // package alone there.
    std::filesystem::remove_all(stage);
    return archive;
}

std::vector<std::string> list_archive(ArchiveKind kind, const std::filesystem::path& archive) {
    // The reader runs in another directory, where a relative path would point elsewhere.
    const std::string path = std::filesystem::absolute(archive).string();
    // A bare file name has an empty parent path, which stands for the current directory.
    const std::filesystem::path here = archive.parent_path().empty() ? "." : archive.parent_path();
    switch (kind) {
        case ArchiveKind::zip:
            return lines_of(run_tool(here, "/usr/bin/unzip", {"-Z1", path}).output);
        case ArchiveKind::arj:
            return arj_names(run_tool(here, "/usr/bin/arj", {"v", path}).output);
        case ArchiveKind::lha:
            return lhasa_names(run_tool(here, "/usr/bin/lhasa", {"l", path}).output);
        case ArchiveKind::rar:
            return lines_of(run_tool(here, "/usr/bin/bsdtar", {"-tf", path}).output);
    }
    return {};
}

RunResult extract_archive(ArchiveKind kind, const std::filesystem::path& archive,
                          const std::filesystem::path& dir) {
    // Made absolute before the reader starts in dir, for the same reason as in list_archive.
    const std::string path = std::filesystem::absolute(archive).string();
    std::filesystem::create_directories(dir);
    switch (kind) {
        case ArchiveKind::zip:
            return run_tool(dir, "/usr/bin/unzip", {"-o", "-q", path});
        case ArchiveKind::arj:
            return run_tool(dir, "/usr/bin/arj", {"x", "-y", "-i", path});
        case ArchiveKind::lha:
            return run_tool(dir, "/usr/bin/lhasa", {"xf", path});
        case ArchiveKind::rar:
            return run_tool(dir, "/usr/bin/bsdtar", {"-x", "-f", path, "-C", dir.string()});
    }
    return {};
}

}  // namespace testsupport
