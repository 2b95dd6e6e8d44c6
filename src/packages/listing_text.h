// Reading what an archiver prints: its lines, and the blank-separated fields
// of a listing's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packages/archiver_kind.h"

namespace packages {

// The lines of what an archiver wrote, without their line ends.
std::vector<std::string> text_lines(const std::string& text);

// A field of a line: where it begins and ends.
struct Token {
    std::size_t begin;
    std::size_t end;
};
std::vector<Token> tokens_of(const std::string& line);
std::string text_of(const std::string& line, const Token& token);
// The decimal number a field holds, or nothing when it holds anything else.
std::optional<std::uint64_t> number_of(const std::string& text);
// The member with its size at token `size_at` and its name from token
// `name_at` to the end of the line.
std::optional<PackedFile> member_at(const std::string& line, const std::vector<Token>& tokens,
                                    std::size_t size_at, std::size_t name_at);
// The lines between the first two rules of dashes, as unzip and lhasa print them.
std::vector<std::string> table_rows(const std::string& listing);

}  // namespace packages
