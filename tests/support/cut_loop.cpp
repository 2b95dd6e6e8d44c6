#include "support/cut_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/files.h"

namespace testsupport {
namespace {

void write_line(int fd, const std::string& line) {
    const std::string text = line + "\n";
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Reports "start <i>" before cut i and its outcome after it.
[[noreturn]] void run_in_child(std::size_t first, std::size_t count,
                               const std::function<void()>& setup,
                               const std::function<std::string(std::size_t)>& cut,
                               const std::string& error_file, int report) {
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    ::dup2(::open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644), 2);
    setup();
    for (std::size_t i = first; i < count; ++i) {
        write_line(report, "start " + std::to_string(i));
        write_line(report, cut(i));
    }
    std::exit(0);
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string errors_of(const std::string& error_file) {
    return std::filesystem::exists(error_file) ? to_string(read_file(error_file)) : std::string();
}

}  // namespace

std::string CutOutcomes::summary(const std::string& what) const {
    std::string text = what + ": " + std::to_string(cuts) + " cuts";
    for (const auto& [outcome, n] : count) text += ", " + std::to_string(n) + " " + outcome;
    return text;
}

CutOutcomes run_cut_loop(std::size_t count, const std::function<void()>& setup,
                         const std::function<std::string(std::size_t)>& cut,
                         const std::function<std::string(std::size_t)>& describe,
                         const std::string& error_file) {
    CutOutcomes outcomes;
    for (std::size_t next = 0; next < count;) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) {
            ADD_FAILURE() << "no pipe";
            return outcomes;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe_ends[0]);
            run_in_child(next, count, setup, cut, error_file, pipe_ends[1]);
        }
        ::close(pipe_ends[1]);
        const std::string lines = read_all(pipe_ends[0]);
        ::close(pipe_ends[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
        }
        // Every line but a start is the outcome of the cut started last.
        std::istringstream in(lines);
        std::size_t started = next;
        bool open = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("start ", 0) == 0) {
                started = std::stoul(line.substr(6));
                open = true;
                continue;
            }
            open = false;
            ++outcomes.cuts;
            ++outcomes.count[line];
            if (!line.empty() && line[0] == '!')
                ADD_FAILURE() << describe(started) << ": " << line.substr(1);
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!open) {
            if (code != 0)
                ADD_FAILURE() << "the child ended with " << code << "\n" << errors_of(error_file);
            break;
        }
        ++outcomes.cuts;
        ++outcomes.count["ended " + std::to_string(code)];
        if (code < 240 || code > 248) {
            ADD_FAILURE() << describe(started) << ": ended with " << code
                          << (WIFSIGNALED(status)
                                  ? " (signal " + std::to_string(WTERMSIG(status)) + ")"
                                  : "")
                          << "\n"
                          << errors_of(error_file);
            return outcomes;
        }
        next = started + 1;
    }
    return outcomes;
}

}  // namespace testsupport
