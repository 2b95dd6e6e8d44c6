// DOS wildcard matching of file names, ignoring letter case.
#pragma once

#include <string>

namespace platform {

// True when `name` (no directory) matches the DOS pattern: name and extension
// are matched separately, '?' stands for one character and '*' for the rest of
// its part; a '?' at the end of the extension may also match no character.
// "*.*" matches every name.
bool dos_wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace platform
