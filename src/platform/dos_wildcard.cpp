#include "platform/dos_wildcard.h"

namespace platform {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// One part (name or extension): '?' one character, '*' the rest of the part.
// In the extension, as DOS matches it, a '?' past the end of the text matches
// no character, so "MYBBS.???" takes MYBBS.BW and MYBBS too.
bool match_part(const std::string& pattern, const std::string& text, bool is_extension) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (i >= text.size()) {
            return is_extension && pattern.find_first_not_of('?', i) == std::string::npos;
        }
        if (pattern[i] != '?' && upper(pattern[i]) != upper(text[i])) return false;
    }
    return i == text.size();
}

void split_name(const std::string& name, std::string& base, std::string& extension) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        extension.clear();
    } else {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
}

}  // namespace

bool dos_wildcard_match(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;
    std::string pattern_base, pattern_ext, name_base, name_ext;
    split_name(pattern, pattern_base, pattern_ext);
    split_name(name, name_base, name_ext);
    return match_part(pattern_base, name_base, false) && match_part(pattern_ext, name_ext, true);
}

}  // namespace platform
