// The limits of the 16-bit structures: areas, MIX records and message counts.
#include <gtest/gtest.h>

#include <string>

#include "support/packet_records.h"
#include "support/packet_steps.h"
#include "support/run_end.h"

namespace {

using testsupport::Bytes;
using testsupport::header_record;
using testsupport::joined;
using testsupport::mix_record;
using testsupport::RawPacket;

class Limits : public testsupport::PacketSteps {};

using testsupport::end_status_of;

// An INF listing areas 0 to count - 1.
testsupport::FileSet many_areas(unsigned count) {
    // The package starts as a bare header; the loop then appends one record per area, with its
    // index as the number text, so no two areas share a number.
    RawPacket package{.inf = testsupport::inf_header({})};
    package.inf.reserve(1230 + std::size_t{count} * 80);
    for (unsigned a = 0; a < count; ++a) {
        const Bytes record = testsupport::area_record(std::to_string(a), "");
        package.inf.insert(package.inf.end(), record.begin(), record.end());
    }
    return package.files();
}

Bytes one_area_inf() {
    return joined({testsupport::inf_header({}), testsupport::area_record("1", "one")});
}

// One area with `records` MIX records of one message each, all on one header.
testsupport::FileSet many_mix_records(unsigned records) {
    // The package holds a single header and a single text byte. As every MIX record points at
    // header offset 0, the record count can reach the limit while FTI and DAT stay tiny.
    RawPacket package{
        .inf = one_area_inf(), .fti = header_record("All", 0, 1, 1), .dat = Bytes{'t'}};
    package.mix.reserve(std::size_t{records} * 14);
    const Bytes record = mix_record({"1", 1, 0, 0});
    for (unsigned r = 0; r < records; ++r)
        package.mix.insert(package.mix.end(), record.begin(), record.end());
    return package.files();
}

// For "Too Many Area to merge" and 245 this gives "MGX: Too Many Area to merge, Return Code = 245"
// and a newline, so message and status are checked together.
std::string fatal_line(const char* message, unsigned code) {
    return std::string("MGX: ") + message + ", Return Code = " + std::to_string(code) + "\n";
}

// Only the tail is compared, because earlier steps may have logged lines of their own. The size
// check must come first: on a log shorter than the line, the unsigned subtraction would wrap
// round.
bool log_ends_with(const std::string& line) {
    const std::string log = testsupport::to_string(testsupport::read_file("MGX.LOG"));
    return log.size() >= line.size() &&
           log.compare(log.size() - line.size(), line.size(), line) == 0;
}

TEST_F(Limits, AreaCountUpTo65530) {
    merge(many_areas(65530));
    EXPECT_EQ(merging_.area_count, 65530);
    // The second package repeats areas 0 to 65529 and adds one new number, 65530, which must end
    // the run.
    EXPECT_EQ(end_status_of([&] { merge(many_areas(65531)); }), 245);
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Area to merge", 245)));
}

TEST_F(Limits, MixEntriesUpTo65516) {
    options_.switches.X = 0;
    merge(many_mix_records(65516));
    // The table has one entry for each MIX record, not for each area: all 65516 name area 1.
    EXPECT_EQ(merging_.area_index_table.size(), 65516u);
    // The table is full from the first package, so a single further record is enough to pass the
    // limit.
    EXPECT_EQ(end_status_of([&] { merge(many_mix_records(1)); }), 247);
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Mix Record to Merge", 247)));
}

TEST_F(Limits, OnePackageReachesTheMixEntryLimit) {
    options_.switches.X = 0;
    // Here the limit is passed inside one package, with nothing merged before it.
    EXPECT_EQ(end_status_of([&] { merge(many_mix_records(65517)); }), 247);
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Mix Record to Merge", 247)));
}

TEST_F(Limits, AreaOfMoreThan65535MessagesEndsTheAssembly) {
    // Two records of 32768 messages over one FTI of 32768 headers: 65536 in all.
    RawPacket package{.inf = one_area_inf(), .dat = Bytes{'t'}};
    const Bytes header = header_record("All", 0, 1, 1);
    // The same header is repeated, so all 32768 messages share the one text byte at offset 0.
    for (int i = 0; i < 32768; ++i)
        package.fti.insert(package.fti.end(), header.begin(), header.end());
    package.mix = joined({mix_record({"1", 32768, 0, 0}), mix_record({"1", 32767, 0, 0})});
    options_.switches.X = 0;
    merge(package.files());
    // 65535 messages still fit in one record.
    assemble();
    // 32768 + 32767 = 65535, the largest 16-bit count; both records are joined into one that
    // starts at header offset 0.
    EXPECT_EQ(testsupport::read_file(dest("MIX")), mix_record({"1", 65535, 0, 0}));

    // Without a restart, the 65535 messages already merged would still be there and the second
    // half would no longer test 32768 + 32768 alone.
    restart();
    options_.switches.X = 0;
    package.mix = joined({mix_record({"1", 32768, 0, 0}), mix_record({"1", 32768, 0, 0})});
    // The merge runs outside end_status_of because it has to succeed; the sum is refused only when
    // the area is assembled.
    merge(package.files());
    EXPECT_EQ(end_status_of([&] { assemble(); }), 248);
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Message in Area", 248)));
}

TEST_F(Limits, PersonalCountPast65535EndsTheRun) {
    // The personal counts add up to 70000 while the message counts add up to 2, so only the
    // personal sum can pass 65535.
    for (const bool single_area : {false, true}) {
        restart();
        if (single_area) {
            options_.switches.A = 1;
            merging_.single_area_mix.area_number[0] = '1';
        }
        const RawPacket package{
            .inf = one_area_inf(),
            .mix = joined({mix_record({"1", 1, 40000, 0}), mix_record({"1", 1, 30000, 0})}),
            .fti = header_record("x", 0, 1, 1),
            .dat = Bytes{'t'}};
        // Single-area mode adds up the counts while it copies, so the merge itself ends the run;
        // with all areas, the sum is made at assembly.
        if (single_area) {
            EXPECT_EQ(end_status_of([&] { merge(package.files()); }), 248);
        } else {
            merge(package.files());
            EXPECT_EQ(end_status_of([&] { assemble(); }), 248);
        }
        EXPECT_TRUE(log_ends_with(fatal_line("Too Many Message in Area", 248))) << single_area;
    }
}

}  // namespace
