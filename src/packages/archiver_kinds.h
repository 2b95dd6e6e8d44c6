// The records of the archiver kinds, each defined in its own file
// (kind_zip.cpp, ...) and listed in the table of archiver_kinds.cpp.
#pragma once

#include "packages/archiver_kind.h"

namespace packages {

extern const ArchiverKind k_zip_kind;
extern const ArchiverKind k_arj_kind;
extern const ArchiverKind k_rar_kind;
extern const ArchiverKind k_lzh_kind;

}  // namespace packages
