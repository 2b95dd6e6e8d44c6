#include "support/mgx_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "support/archive_tools.h"

namespace testsupport {

std::string mgx_binary() { return MGX_BINARY; }

RunOptions interrupt_when(std::string text, int signal, bool whole_group) {
    RunOptions options;
    options.signal = SignalStep{std::move(text), signal, whole_group};
    return options;
}

MgxTestDir::MgxTestDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/mgx-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return;
    }
    root_ = pattern;
    for (const auto& dir : {work(), bin(), home()}) {
        std::filesystem::create_directory(dir);
    }
}

MgxTestDir::~MgxTestDir() {
    if (root_.empty()) {
        return;
    }
    if (std::getenv("MGX_KEEP_TEST_DIRS") != nullptr) {
        std::cerr << "kept test directory " << root_ << '\n';
        return;
    }
    // A test may have left a directory unreadable on purpose.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory() && !it->is_symlink()) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    std::filesystem::remove_all(root_, error);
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

std::filesystem::path MgxTestDir::make_fake_program(const std::string& name,
                                                    const std::string& body) const {
    const std::filesystem::path path = bin() / name;
    write_file(path, to_bytes("#!/bin/sh\n" + body + "\n"));
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string MgxTestDir::path_with_fakes() const { return bin().string() + ":/usr/bin:/bin"; }

void MgxTestDir::open_to_everyone() const {
    for (const auto& dir : {root_, work(), bin(), home()}) {
        ::chmod(dir.c_str(), 0777);
    }
}

RunResult MgxTestDir::run(const std::string& program, const std::vector<std::string>& args,
                          RunOptions options) const {
    if (!options.home) {
        options.home = home();
    }
    return run_program_in(work(), program, args, options);
}

RunResult MgxTestDir::run_mgx(const std::vector<std::string>& args, RunOptions options) const {
    return run(mgx_binary(), args, std::move(options));
}

}  // namespace testsupport
