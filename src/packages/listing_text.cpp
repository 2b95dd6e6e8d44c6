/*
 * Takes apart the text an archiver prints as a listing. table_rows cuts out the rows of the table,
 * tokens_of finds the fields of a row, and member_at turns two of these fields into a name and a
 * size. Tokens are only offsets, so they must be used with the very line they came from.
 */
#include "packages/listing_text.h"

#include <algorithm>

namespace packages {

namespace {

// "-------- ----" is a rule; a single dash or a blank line is not.
bool is_rule(const std::string& line) {
    return !line.empty() && line.find_first_not_of("- ") == std::string::npos &&
           line.find("--") != std::string::npos;
}

}  // namespace

// Empty lines are kept, but a final newline adds none: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<Token> tokens_of(const std::string& line) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        // At the last field the search gives npos, which min turns into the line's length.
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        tokens.push_back({at, end});
        at = end;
    }
    return tokens;
}

std::string text_of(const std::string& line, const Token& token) {
    return line.substr(token.begin, token.end - token.begin);
}

std::optional<std::uint64_t> number_of(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) value = value * 10u + static_cast<unsigned>(c - '0');
    return value;
}

std::optional<PackedFile> member_at(const std::string& line, const std::vector<Token>& tokens,
                                    std::size_t size_at, std::size_t name_at) {
    if (tokens.size() <= name_at || size_at >= tokens.size()) return std::nullopt;
    const std::optional<std::uint64_t> size = number_of(text_of(line, tokens[size_at]));
    if (!size) return std::nullopt;
    // Taking the rest of the line keeps a name with blanks whole: "1234 10:00 my file.txt" with
    // size_at 0 and name_at 2 gives "my file.txt" and 1234.
    return PackedFile{line.substr(tokens[name_at].begin), *size};
}

std::vector<std::string> table_rows(const std::string& listing) {
    std::vector<std::string> rows;
    int rules = 0;
    for (const std::string& line : text_lines(listing)) {
        if (is_rule(line)) {
            // The second rule ends the table, so the totals below it are not taken for a member;
            // the headings above the first are passed over too.
            if (++rules == 2) break;
            continue;
        }
        if (rules == 1) rows.push_back(line);
    }
    return rows;
}

}  // namespace packages
