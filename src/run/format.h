// printf-style formatting into a string of any length.
#pragma once

#include <string>

namespace run {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace run
