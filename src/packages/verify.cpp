#include "packages/verify.h"

#include <utility>

#include "packages/archiver_run.h"
#include "packages/packers.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/log.h"
#include "run/paths.h"

namespace packages {

using run::PackerKind;

namespace {

struct Token {
    std::size_t begin;
    std::size_t end;
};

std::vector<Token> tokens_of(const std::string& line) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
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

// The member with its size at token `size_at` and its name from token
// `name_at` to the end of the line.
std::optional<PackedFile> member_at(const std::string& line, const std::vector<Token>& tokens,
                                    std::size_t size_at, std::size_t name_at) {
    if (tokens.size() <= name_at || size_at >= tokens.size()) return std::nullopt;
    const std::optional<std::uint64_t> size = number_of(text_of(line, tokens[size_at]));
    if (!size) return std::nullopt;
    return PackedFile{line.substr(tokens[name_at].begin), *size};
}

bool is_rule(const std::string& line) {
    return !line.empty() && line.find_first_not_of("- ") == std::string::npos &&
           line.find("--") != std::string::npos;
}

// The lines between the first two rules of dashes, as unzip and lhasa print them.
std::vector<std::string> table_rows(const std::string& listing) {
    std::vector<std::string> rows;
    int rules = 0;
    for (const std::string& line : text_lines(listing)) {
        if (is_rule(line)) {
            if (++rules == 2) break;
            continue;
        }
        if (rules == 1) rows.push_back(line);
    }
    return rows;
}

}  // namespace

std::vector<PackedFile> parse_listing(PackerKind kind, const std::string& listing) {
    std::vector<PackedFile> members;
    auto add = [&](const std::optional<PackedFile>& member) {
        if (member) members.push_back(*member);
    };
    switch (kind) {
        case PackerKind::zip:
            //    Length      Date    Time    Name
            for (const std::string& row : table_rows(listing))
                add(member_at(row, tokens_of(row), 0, 3));
            break;
        case PackerKind::lzh:
            // PERMSSN UID GID SIZE RATIO STAMP(3) NAME; a DOS archive shows no UID/GID.
            for (const std::string& row : table_rows(listing)) {
                const std::vector<Token> tokens = tokens_of(row);
                for (std::size_t r = 1; r < tokens.size(); ++r) {
                    const std::string ratio = text_of(row, tokens[r]);
                    if (ratio.size() > 1 && ratio.back() == '%') {
                        add(member_at(row, tokens, r - 1, r + 4));
                        break;
                    }
                }
            }
            break;
        case PackerKind::arj: {
            // "001) NAME", then "Rev Host-OS Original Compressed ...".
            const std::vector<std::string> lines = text_lines(listing);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                const std::string& line = lines[i];
                const std::size_t mark = line.find(") ");
                if (mark == std::string::npos || !number_of(line.substr(0, mark))) continue;
                const std::vector<Token> stats = tokens_of(lines[i + 1]);
                if (stats.size() < 3) continue;
                const std::optional<std::uint64_t> size =
                    number_of(text_of(lines[i + 1], stats[2]));
                if (size) members.push_back({line.substr(mark + 2), *size});
            }
            break;
        }
        case PackerKind::rar:
            // MODE LINKS OWNER GROUP SIZE MONTH DAY TIME NAME, as ls -l shows it.
            for (const std::string& line : text_lines(listing))
                add(member_at(line, tokens_of(line), 4, 8));
            break;
        case PackerKind::unknown:
            break;
    }
    return members;
}

bool listing_holds(const std::vector<PackedFile>& listed, const std::vector<PackedFile>& files) {
    for (const PackedFile& file : files) {
        bool found = false;
        for (const PackedFile& member : listed) {
            found = found ||
                    (member.size == file.size && run::equal_ignoring_case(member.name, file.name));
        }
        if (!found) return false;
    }
    return true;
}

std::optional<bool> archive_verified(PackerKind kind, const std::string& archive,
                                     const std::vector<PackedFile>& files) {
    const char* unpacker = nullptr;
    std::vector<std::string> test;
    std::vector<std::string> list;
    const std::string path = platform::absolute_path(archive);
    switch (kind) {
        case PackerKind::zip:
            unpacker = "unzip";
            test = {"-tqq", path};
            list = {"-l", path};
            break;
        case PackerKind::arj:
            unpacker = "arj";
            test = {"t", "-y", path};
            list = {"v", "-y", path};
            break;
        case PackerKind::lzh:
            unpacker = "lhasa";
            test = {"t", path};
            list = {"l", path};
            break;
        case PackerKind::rar:
            unpacker = "bsdtar";
            test = {"-tf", path};
            list = {"-tvf", path};
            break;
        case PackerKind::unknown:
            return std::nullopt;
    }
    const std::optional<std::string> program = platform::search_path(unpacker);
    if (!program) return std::nullopt;
    const std::uint64_t size = platform::file_size(archive);
    const platform::ChildResult tested =
        run_archiver({*program, test, "", true}, size, platform::ChildOutput::discard);
    if (tested.status != 0) {
        show_archiver_errors(tested.errors);
        return false;
    }
    const platform::ChildResult listed =
        run_archiver({*program, list, "", true}, size, platform::ChildOutput::capture);
    return listed.status == 0 && listing_holds(parse_listing(kind, listed.output), files);
}

}  // namespace packages
