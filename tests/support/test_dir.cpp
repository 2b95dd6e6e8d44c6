/*
 * Creates a uniquely named directory, enters it if asked, and undoes both on destruction. The two
 * path members record how far construction got: an empty one makes the destructor skip the
 * matching step.
 */
#include "support/test_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "run/console.h"
#include "run/log.h"

namespace testsupport {

TestDir::TestDir(Enter enter) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mgx-test-XXXXXX";
    // mkdtemp overwrites the X characters in this buffer, so the pattern holds the real name only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return;
    }
    root_ = pattern;
    if (enter == Enter::yes) {
        // Saved before the move, as the destructor returns to it.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        run::show_progress_lines(true);
        run::forget_progress_line();
        run::close_log();
    }
}

TestDir::~TestDir() {
    if (!previous_.empty()) {
        run::close_log();
        std::error_code error;
        // The error_code overload keeps a failure from throwing out of the destructor.
        std::filesystem::current_path(previous_, error);
    }
    if (root_.empty()) return;
    if (std::getenv("MGX_KEEP_TEST_DIRS") != nullptr) {
        std::cerr << "kept test directory " << root_ << '\n';
        return;
    }
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Done before the iterator advances, because advancing is what opens the directory.
        // Symlinks are left out since chmod would change their target, which may lie outside the
        // tree.
        if (it->is_directory() && !it->is_symlink()) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(root_, error);
}

std::filesystem::path TestDir::write(const std::string& name,
                                     std::span<const std::uint8_t> bytes) const {
    write_file(root_ / name, bytes);
    return root_ / name;
}

std::filesystem::path TestDir::write(const std::string& name, std::string_view text) const {
    return write(name, to_bytes(text));
}

Bytes TestDir::read(const std::string& name) const { return read_file(root_ / name); }

std::string TestDir::read_text(const std::string& name) const { return to_string(read(name)); }

}  // namespace testsupport
