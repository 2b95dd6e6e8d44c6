// Several packages with overlapping areas, respelled area numbers, mixed
// stamps and reader indexes, merged by the program's steps and compared with
// the toolkit's model of the merge.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/merge_model.h"
#include "support/packet_records.h"
#include "support/packet_steps.h"

namespace {

using testsupport::Bytes;
using testsupport::read_file;

class ModelTest : public testsupport::PacketSteps {};

TEST_F(ModelTest, FourPackagesMatchTheModel) {
    // The fixed seed makes the engine give the same numbers on each run. The distribution may map
    // them differently in another standard library, which does no harm, as the expected files are
    // computed from the same packages.
    std::mt19937 random(12345);
    // Both bounds are inclusive. Each call advances the shared generator, so adding, removing or
    // moving a call changes all data drawn after it.
    auto pick = [&](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    };
    std::vector<testsupport::ModelPackage> packages;
    for (unsigned p = 0; p < 4; ++p) {
        // The stamp is 0, 3 or 6 days back, in seconds (0, -259200 or -518400). With three values
        // for four packages, at least two stamps are equal.
        const long long stamp = -86400LL * 3 * pick(0, 2);  // equal stamps happen
        testsupport::RawPacket package{
            .inf = testsupport::inf_header({.login = "Sysop Person",
                                            .alias = "Sp",
                                            .system_name = "BBS " + std::to_string(p)})};
        std::vector<std::string> numbers;
        for (unsigned n = 0; n < 25; ++n) {
            // 25 draws from 40 values leave room for repeats within a package and overlaps between
            // packages. About one number in six gets a leading zero, such as 07 beside 7.
            const unsigned value = pick(1, 40);
            numbers.push_back(
                std::string(pick(0, 5) == 0 ? "0" : "").append(std::to_string(value)));
        }
        // The description names package and spelling, for example "p2 07", so the merged INF shows
        // which record an area was taken from.
        for (const std::string& number : numbers) {
            const Bytes record = testsupport::area_record(
                number, std::string("p").append(std::to_string(p)) + " " + number);
            package.inf.insert(package.inf.end(), record.begin(), record.end());
        }
        // MIX records: mostly listed areas, some unknown texts and empty ones.
        const bool with_xti = p % 2 == 0;
        Bytes xti;
        std::uint32_t fti_records = 0;
        for (unsigned r = 0; r < 30; ++r) {
            // Listed numbers end at 40, so a draw from 41 to 50 is an area that no package lists.
            const std::string number =
                pick(0, 9) == 0 ? std::to_string(pick(41, 50)) : numbers[pick(0, 24)];
            const unsigned count = pick(0, 6);
            unsigned personal = 0;
            for (unsigned m = 0; m < count; ++m) {
                const bool to_me = pick(0, 3) == 0;
                const std::uint32_t length = pick(1, 300);
                const unsigned tag = pick(0, 255);
                // The offset is taken before the text is appended, so it points at the first byte
                // of this message's text.
                const auto offset = static_cast<std::uint32_t>(package.dat.size());
                package.dat.insert(package.dat.end(), length, static_cast<std::uint8_t>(tag));
                // The name differs in case from the login in the INF header, so matching it has to
                // ignore case.
                const Bytes fti =
                    testsupport::header_record(to_me ? "SYSOP PERSON" : "All", offset, length, tag);
                package.fti.insert(package.fti.end(), fti.begin(), fti.end());
                // The mark is drawn even for a package without an XTI. Each header gets two XTI
                // bytes, which keeps the two files in step.
                const auto mark = static_cast<std::uint8_t>(pick(0, 1) * 0x08);
                if (with_xti)
                    xti.insert(xti.end(), {static_cast<std::uint8_t>(pick(0, 1) * 4), mark});
                personal += to_me;
            }
            // The header offset counts the FTI records written before this MIX record: after 12
            // messages it is 12 * 186 = 2232. Raising fti_records must therefore wait until the
            // record is built.
            const Bytes mix =
                testsupport::mix_record({number, static_cast<std::uint16_t>(count),
                                         static_cast<std::uint16_t>(personal), fti_records * 186});
            package.mix.insert(package.mix.end(), mix.begin(), mix.end());
            fti_records += count;
        }
        if (with_xti) package.xti = xti;
        packages.push_back({package.files(), stamp});
        merge(package.files(), testsupport::stamp_time(stamp));
    }
    assemble();

    const testsupport::MergedPacket model = testsupport::merge_model(packages);
    const testsupport::FileSet expected = model.files();
    for (const char* ext : {"INF", "MIX", "FTI", "XTI", "DAT"}) {
        // at() throws if the model lacks a file, so an XTI is expected although packages 1 and 3
        // bring none.
        EXPECT_EQ(read_file(dest(ext)), expected.at(std::string("MYBBS.") + ext)) << ext;
    }
    // Guards against a match that proves little because hardly any areas were merged.
    EXPECT_GT(model.areas.size(), 20u);
}

}  // namespace
