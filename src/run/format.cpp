/*
 * Measures the text with one vsnprintf pass and writes it with a second, so no length is cut off.
 */
#include "run/format.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace run {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // A pass uses up its va_list, so the measuring one takes a copy.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    // A formatting error (negative count) gives an empty string, as empty output does.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
        text.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return text;
}

}  // namespace run
