// A package cut short on the way, end to end: an ARJ package whose headers
// stop before the end marker is damaged and cannot be checked for unsafe
// member names, so it is skipped before arj sees it, and the run goes on; it
// ends with 250, since the package's mail, whatever it was, is left behind. (Every length of the
// header walk is cut in packages_tests; here a few cuts go through the whole
// program and the real archivers.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::contains;

class TruncatedPackages : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::arj}); }
};

TEST_F(TruncatedPackages, CutArjPackageIsSkippedTheWholeOneMerged) {
    const Bytes whole = testsupport::hand_arj(
        testsupport::members_of(testsupport::build_packet(testsupport::small_packet())));
    // Inside the first header, inside the main header, inside a file header,
    // inside the data, before the end marker, inside the end marker.
    const std::size_t lengths[] = {3, 40, 80, whole.size() / 2, whole.size() - 4, whole.size() - 1};
    for (const std::size_t length : lengths) {
        testsupport::MgxTestDir dir;
        dir.put_file("MYBBS.ARJ",
                     Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        const testsupport::RunResult run = dir.run_mgx({"MYBBS.*"});
        EXPECT_EQ(run.exit_status, 250) << length;
        EXPECT_TRUE(contains(run.log_text(),
                             "PakType = ARJ\nMYBBS.ARJ is damaged, Skip\n"
                             "\n0 File(s) Process.\nMGX: Not every package was merged, "
                             "Return Code = 250\n"))
            << length << "\n"
            << run.log_text();
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.ARJ"})) << length;
    }
    dir_.put_file("MYBBS.ARJ", whole);
    const testsupport::RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n")) << run.log_text();
    EXPECT_TRUE(testsupport::holds(run.files, "MYBBS.000"));
}

}  // namespace
