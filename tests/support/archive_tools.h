// Packages made and read back with the real archivers (zip/unzip, arj, jlha/lhasa, bsdtar).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/archive_kind.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace testsupport {

// Writes files into a scratch directory beside archive and packs them as a DOS user would:
// "zip -j -q -X", "arj a -e -y -i -2d", "jlha c1o7q". There is no RAR packer, so RAR
// packages come from hand_rar. Returns archive; fails the test if no archive was made.
// With `member_time` every member is last changed then: ZIP, ARJ and LHA store that time
// and the unpacker restores it, so it becomes the stamp of the unpacked INF. A RAR
// package keeps the fixed 1997 stamp of hand-made archives.
std::filesystem::path pack_files(ArchiveKind kind, const std::filesystem::path& archive,
                                 const FileSet& files,
                                 std::optional<std::filesystem::file_time_type> member_time = {});

// Member names as the reader reports them: unzip -Z1, arj v, lhasa l, bsdtar -tf. lhasa
// shows an all-capitals DOS name in lower case, and a link as "name -> target".
std::vector<std::string> list_archive(ArchiveKind kind, const std::filesystem::path& archive);

// Extracts into dir (created) with unzip -o, arj x -y, lhasa xf, bsdtar -x -C; the result's
// files list what dir then holds and its output/errors what the reader said.
RunResult extract_archive(ArchiveKind kind, const std::filesystem::path& archive,
                          const std::filesystem::path& dir);

}  // namespace testsupport
