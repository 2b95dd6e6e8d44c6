/*
 * Decides before a package is merged whether it still fits, by testing the present DAT and FTI
 * sizes plus the package's share against one limit; both must pass.
 */
#include "merge/size_limit.h"

#include "merge/single_area.h"
#include "platform/files.h"
#include "records/fti_record.h"

namespace merge {

bool package_fits(const run::PacketFiles& files, const run::PacketFiles& merged,
                  std::uint16_t area) {
    const std::uint64_t limit = merged_file_limit();
    const std::uint64_t merged_dat = platform::file_size(merged.dat);
    if (area != 0) {
        const SingleAreaGrowth growth = single_area_growth(files, area);
        return fits_limit(merged_dat, growth.text_bytes, limit) &&
               fits_limit(platform::file_size(merged.fti), growth.header_bytes, limit);
    }
    // Only whole headers are appended.
    const std::uint64_t headers =
        platform::file_size(files.fti) / records::k_fti_record_size * records::k_fti_record_size;
    // Outside /A the headers are measured against the intermediate FTI, not `merged.fti`. A
    // package FTI of 400 bytes counts as 372, two whole headers.
    return fits_limit(merged_dat, platform::file_size(files.dat), limit) &&
           fits_limit(platform::file_size(run::intermediate_file("FTI")), headers, limit);
}

}  // namespace merge
