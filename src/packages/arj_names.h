// A look at the member names of an ARJ archive before it is unpacked: arj
// writes a member named "../x" or "/x" where its name points, even when asked
// to extract without paths.
#pragma once

#include <string>

namespace packages {

// True when every member name of the ARJ archive stays inside the directory it
// is extracted to (no absolute name, no ".." part) and the headers could be
// walked to the end.
bool arj_member_names_safe(const std::string& package_path);
// True when a member name, with '/' or '\' between its parts, stays inside.
bool member_name_safe(const std::string& name);

}  // namespace packages
