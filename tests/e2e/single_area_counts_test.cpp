// In single-area mode a package's MIX records of the chosen area are summed as
// they stand: a record without messages still brings its personal count.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

TEST(SingleAreaCounts, ARecordWithoutMessagesStillBringsItsPersonalCount) {
    MGX_REQUIRE_ARCHIVERS(testsupport::ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    testsupport::FileSet packet = testsupport::build_packet(e2e::small_packet("MYBBS"));
    // Area 2 holds two messages at FTI offset 186; a second record of area 2
    // claims none but three personal ones.
    packet["MYBBS.MIX"] = e2e::joined({testsupport::mix_record({"1", 1, 1, 0}),
                                       testsupport::mix_record({"2", 2, 0, 186}),
                                       testsupport::mix_record({"2", 0, 3, 0})});
    dir.put_package(testsupport::ArchiveKind::zip, "MYBBS.SU1", packet);
    const testsupport::RunResult run = dir.run_mgx({"/A2", "MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.log_text();
    const testsupport::FileSet out = e2e::read_merged_package(dir, testsupport::ArchiveKind::zip);
    EXPECT_EQ(testsupport::decode_mix(out.at("MYBBS.MIX")),
              (std::vector<testsupport::MixRecord>{{"2", 2, 3, 0}}));
}

}  // namespace
