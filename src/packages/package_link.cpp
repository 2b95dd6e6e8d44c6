#include "packages/package_link.h"

#include <vector>

#include "packages/identify.h"
#include "platform/files.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/paths.h"
#include "run/status.h"
#include "run/work_dirs.h"

namespace packages {

namespace {

constexpr const char* k_link_name = "PACKAGE";

bool is_found_file(const platform::FoundFile& found, const platform::FileInfo& info) {
    return info.kind == platform::EntryKind::regular && info.device == found.device &&
           info.inode == found.inode;
}

// Whether the found file no longer stands at its path; a path that cannot
// be examined ends the run, since a package must not be passed over unseen.
bool is_gone(const platform::FoundFile& found) {
    const std::string path = package_path(found);
    const std::optional<platform::FileInfo> info = platform::file_info(path);
    if (!info && !platform::is_no_file_error(platform::last_error())) {
        run::fail_on(path, platform::last_error(), run::Status::read_failed);
    }
    return !info || !is_found_file(found, *info);
}

void copy_bytes(const run::File& from, const std::string& to) {
    run::File out = run::checked_open(to, run::OpenMode::create_truncate);
    std::vector<std::uint8_t> buffer = run::checked_alloc(run::k_copy_buffer_size);
    while (const std::size_t got = run::checked_read(from, buffer.data(), buffer.size())) {
        run::checked_write(out, buffer.data(), got);
    }
    run::checked_close(out);
}

// Where the file system refuses the link (another file system, a file of
// another user, too many links): the bytes of the file the search found,
// read from one open file whose identity is checked first.
std::optional<PackageLink> copy_package(const platform::FoundFile& found, PackageLink link) {
    const std::string path = package_path(found);
    const run::File from{
        platform::Fd(platform::open_file(path, platform::OpenMode::read_only, true)), path};
    if (!from) {
        const int error = platform::last_error();
        if (is_gone(found)) return std::nullopt;
        run::fail_on(from.path, error, run::Status::open_failed);
    }
    const std::optional<platform::FileInfo> info = platform::open_file_info(from.fd.get());
    if (!info) run::fail_on(from.path, platform::last_error(), run::Status::read_failed);
    if (!is_found_file(found, *info)) return std::nullopt;
    copy_bytes(from, link.path);
    link.copied_bytes = run::file_length(from);
    return link;
}

}  // namespace

std::optional<PackageLink> link_package(const platform::FoundFile& found) {
    run::clear_dir(run::k_link_dir);
    PackageLink link{run::merge_path(run::k_link_dir, k_link_name, "")};
    if (platform::link_file(package_path(found), link.path) != 0) {
        if (is_gone(found)) return std::nullopt;
        return copy_package(found, link);
    }
    const std::optional<platform::FileInfo> info = platform::file_info(link.path);
    if (!info) run::fail_on(link.path, platform::last_error(), run::Status::read_failed);
    if (is_found_file(found, *info)) return link;
    run::clear_dir(run::k_link_dir);
    return std::nullopt;
}

void name_link(PackageLink& link, const ArchiverKind& archiver) {
    const std::string named = run::merge_path(run::k_link_dir, k_link_name, archiver.extension);
    if (!platform::rename_file(link.path, named)) {
        run::fail_on(link.path, platform::last_error(), run::Status::write_failed);
    }
    link.path = named;
}

}  // namespace packages
