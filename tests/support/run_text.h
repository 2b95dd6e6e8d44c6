// What a run shows and logs, with the figures that differ between machines
// and runs (date, time, free memory, free disk, the paths of the binary and of
// HOME) replaced by placeholders, and the golden transcripts it is compared with.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace testsupport {

// Replaces the run of characters of `allowed` that follows each `marker` by `placeholder`.
std::string replace_after(const std::string& text, const std::string& marker,
                          const std::string& allowed, const std::string& placeholder);

// Every `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// <date>, <time> and <n> for the start line's date and time and the free
// memory and free disk figures.
std::string normalised(const std::string& text);

// Text with every "Request = <figure>" replaced by <r>, for runs whose request
// figures depend on how the archiver compressed.
std::string without_requests(const std::string& text);

// What a program wrote to a terminal, with the terminal's CR before each line
// feed taken out again, so it reads as the program wrote it.
std::string terminal_text(const RunResult& run);

// Options that give the program a terminal, where progress lines are shown.
RunOptions on_terminal(RunOptions options = {});

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether a run left `name` behind (a listing as RunResult::files gives it).
inline bool holds(const std::vector<std::string>& files, const std::string& name) {
    return std::find(files.begin(), files.end(), name) != files.end();
}

// The text between the first `from` and the next `to` after it, or "<missing>".
std::string between(const std::string& text, const std::string& from, const std::string& to);

// Standard error without the /F question and the echo of its answer, which
// go there when standard input is no terminal.
std::string without_question(const std::string& errors);

// The lines of a text that hold `part`, in order.
std::vector<std::string> lines_with(const std::string& text, const std::string& part);

// The console lines every run starts with.
inline const char* const k_console_start =
    "MGX 1.20 - merges Blue Wave mail packets\n\nFree memory = <n>\n";

// tests/golden/<name>: a transcript kept whole beside the tests. It is read as
// written, except that each "\r" in it (the two characters) stands for the
// carriage return that ends a progress line.
std::string golden(const std::string& name);

// `text` compared with the golden file `name`; on a difference the test fails
// naming the first line that differs. With MGX_UPDATE_GOLDEN set in the
// environment the file is rewritten from `text` instead, for review with git.
void expect_golden(const std::string& text, const std::string& name);

}  // namespace testsupport
