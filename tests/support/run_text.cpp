/*
 * Makes the text of a run comparable between machines and checks it against golden files. The
 * string helpers return new text and leave their input alone, so they can be chained. A carriage
 * return is stored in a golden file as the two characters \r: expect_golden encodes it when
 * writing, and golden decodes it when reading.
 */
#include "support/run_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/files.h"

namespace testsupport {

std::string replace_after(const std::string& text, const std::string& marker,
                          const std::string& allowed, const std::string& placeholder) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t found = text.find(marker, at);
        if (found == std::string::npos) break;
        const std::size_t start = found + marker.size();
        std::size_t end = start;
        while (end < text.size() && allowed.find(text[end]) != std::string::npos) ++end;
        // The marker is kept, and the placeholder goes in even when no allowed character follows:
        // "FreeDisk = 120 KB" becomes "FreeDisk = <n> KB".
        out += text.substr(at, start - at) + placeholder;
        at = end;
    }
    return out + text.substr(at);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // An empty string is found at every position, so there would be no end to the replacing.
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string normalised(const std::string& text) {
    std::string out = replace_after(text, "Start at ", "0123456789/", "<date>");
    // Must follow the date step, because its marker contains the <date> which that step puts in.
    out = replace_after(out, "Start at <date>, ", "0123456789:", "<time>");
    out = replace_after(out, "Free memory = ", "0123456789", "<n>");
    return replace_after(out, "FreeDisk = ", "0123456789", "<n>");
}

std::string without_requests(const std::string& text) {
    return replace_after(text, "Request = ", "0123456789", "<r>");
}

std::string terminal_text(const RunResult& run) {
    const std::string shown = run.output_text();
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Only a CR directly before a line feed goes; the lone CR that ends a progress line stays,
        // as in "7%\r".
        if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') continue;
        text.push_back(shown[i]);
    }
    return text;
}

RunOptions on_terminal(RunOptions options) {
    options.terminal = true;
    return options;
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "<missing>";
    // Starts behind `from`, so both delimiters may be the same string.
    const std::size_t end = text.find(to, start + from.size());
    if (end == std::string::npos) return "<missing>";
    return text.substr(start + from.size(), end - start - from.size());
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further line feed, find gives npos, the largest value, and min turns it into
        // the text's size, so an unterminated last line still counts.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (contains(line, part)) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

namespace {

std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(MGX_GOLDEN_DIR) / name;
}

}  // namespace

std::string golden(const std::string& name) {
    return replace_all(to_string(read_file(golden_path(name))), "\\r", "\r");
}

void expect_golden(const std::string& text, const std::string& name) {
    // In this mode nothing is compared, so a difference cannot fail the test.
    if (std::getenv("MGX_UPDATE_GOLDEN") != nullptr) {
        write_file(golden_path(name), to_bytes(replace_all(text, "\r", "\\r")));
        return;
    }
    const std::string expected = golden(name);
    if (text == expected) return;
    std::istringstream want(expected);
    std::istringstream got(text);
    std::string want_line;
    std::string got_line;
    for (int line = 1;; ++line) {
        // Both texts are read on every pass, before any check, to keep them on the same line
        // number.
        const bool more_wanted = static_cast<bool>(std::getline(want, want_line));
        const bool more_got = static_cast<bool>(std::getline(got, got_line));
        if (!more_wanted && !more_got) break;
        // The flags are compared as well as the strings, since a text that has ended can look the
        // same as one with an empty line.
        if (more_wanted != more_got || want_line != got_line) {
            ADD_FAILURE() << "differs from tests/golden/" << name << " at line " << line
                          << "\n  golden: "
                          << (more_wanted ? replace_all(want_line, "\r", "\\r") : "<end>")
                          << "\n  actual: "
                          << (more_got ? replace_all(got_line, "\r", "\\r") : "<end>");
            return;
        }
    }
    // Reached when the texts differ though their lines all match: getline hides whether the last
    // line had its line feed, as with "a\n" and "a".
    ADD_FAILURE() << "differs from tests/golden/" << name << " in its last line end";
}

std::string without_question(const std::string& errors) {
    std::string text = errors;
    // Each pass cuts from the question through the line feed after "( Y/N )", which takes the
    // echoed answer along; if either is absent, the rest of the text goes. The marker is erased
    // too, so the loop ends.
    for (std::size_t start; (start = text.find("You use /F! ")) != std::string::npos;) {
        const std::size_t asked = text.find("( Y/N )", start);
        const std::size_t end =
            asked == std::string::npos ? std::string::npos : text.find('\n', asked);
        text.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }
    return text;
}

}  // namespace testsupport
