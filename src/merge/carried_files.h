// The files a package carries beside its packet: bulletins, the welcome, news
// and goodbye screens that the INF names, new-file lists and files attached
// to messages. Readers show them, so the merged packet carries them too.
#pragma once

#include <string>

namespace merge {

// Whether a file of the package is carried: not a packet file of any packet
// (INF, MIX, FTI, DAT or XTI, whatever the base name, since a second packet in
// the merged one would make a reader open the wrong one), not NewFiles.BW
// (that is /N's business), and not one of MGX's own $$_?_$$.* names.
bool is_carried_file(const std::string& name);

// Copies every carried file of the package in the source work directory into
// the destination one, in byte order of the names, each with a line. A copy
// from an earlier package of the same name (ignoring case) is replaced:
// packages are merged oldest first, so the newest copy wins.
void carry_package_files();

}  // namespace merge
