// A package's reader index (XTI), which readers need beside the FTI: rebuilt
// when the package has none or one that does not match its FTI.
#pragma once

#include "records/inf_records.h"
#include "run/paths.h"

namespace merge {

// Makes sure the package has a reader index that matches its FTI, building
// one from the FTI when not: a message to the login or alias name of `header`
// is flagged as personal, every other bit is 0.
void ensure_package_xti(const run::PacketFiles& files, const records::InfHeader& header);

}  // namespace merge
