// Several packages with overlapping areas, respelled area numbers, mixed
// stamps and reader indexes, against a plain model of the merge: a list walk
// per area record and a scan of every MIX record per area.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "packet_builder.h"
#include "run/run_state.h"

namespace mgx_test {
namespace {

class ModelTest : public MergeTest {};

struct ModelArea {
    unsigned key;
    std::string number;
    Bytes record;
    int age;  // days before now of the INF that gave the record
};

struct ModelEntry {
    std::size_t area;  // position in creation order
    Bytes headers;     // rebased FTI records
    Bytes marks;       // their XTI records
    unsigned personal;
};

TEST_F(ModelTest, FourPackagesMatchThePlainModel) {
    std::mt19937 random(12345);
    auto pick = [&](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    };
    const auto now = fs::file_time_type::clock::now();
    std::vector<ModelArea> areas;  // in creation order
    std::vector<ModelEntry> entries;
    Bytes all_dat;
    Bytes last_header;

    for (unsigned p = 0; p < 4; ++p) {
        Package package;
        const int age = static_cast<int>(pick(0, 2)) * 3;  // equal stamps happen
        package.inf_time = now - std::chrono::hours(24 * age);
        last_header = inf_header("Sysop Person", "Sp", static_cast<std::uint8_t>(0x40 + p));
        package.inf = last_header;
        std::vector<std::string> numbers;
        for (unsigned n = 0; n < 25; ++n) {
            const unsigned value = pick(1, 40);
            numbers.push_back((pick(0, 5) == 0 ? "0" : "") + std::to_string(value));
        }
        for (const std::string& number : numbers) {
            const Bytes record = inf_area(number, "p" + std::to_string(p) + " " + number);
            package.inf.insert(package.inf.end(), record.begin(), record.end());
            const unsigned key = static_cast<unsigned>(std::stoul(number));
            bool found = false;
            for (ModelArea& area : areas) {
                if (area.key != key) continue;
                found = true;
                if (age < area.age) area = {key, number, record, age};
            }
            if (!found) areas.push_back({key, number, record, age});
        }
        // MIX records: mostly listed areas, some unknown texts and empty ones.
        const bool with_xti = p % 2 == 0;
        Bytes xti;
        std::uint32_t fti_records = 0;
        for (unsigned r = 0; r < 30; ++r) {
            const std::string number =
                pick(0, 9) == 0 ? std::to_string(pick(41, 50)) : numbers[pick(0, 24)];
            const unsigned count = pick(0, 6);
            unsigned personal = 0;
            Bytes headers;
            Bytes marks;
            for (unsigned m = 0; m < count; ++m) {
                const bool to_me = pick(0, 3) == 0;
                const std::uint32_t length = pick(1, 300);
                const std::uint8_t tag = static_cast<std::uint8_t>(pick(0, 255));
                const std::uint32_t offset = static_cast<std::uint32_t>(package.dat.size());
                for (std::uint32_t b = 0; b < length; ++b) package.dat.push_back(tag);
                const Bytes fti = fti_record(to_me ? "SYSOP PERSON" : "All", offset, length, tag);
                package.fti.insert(package.fti.end(), fti.begin(), fti.end());
                const Bytes rebased =
                    fti_record(to_me ? "SYSOP PERSON" : "All",
                               offset + static_cast<std::uint32_t>(all_dat.size()), length, tag);
                headers.insert(headers.end(), rebased.begin(), rebased.end());
                const std::uint8_t mark = static_cast<std::uint8_t>(pick(0, 1) * 0x08);
                const Bytes record = with_xti
                                         ? Bytes{static_cast<std::uint8_t>(pick(0, 1) * 4), mark}
                                         : Bytes{static_cast<std::uint8_t>(to_me ? 4 : 0), 0};
                if (with_xti) xti.insert(xti.end(), record.begin(), record.end());
                marks.insert(marks.end(), record.begin(), record.end());
                personal += to_me;
            }
            const Bytes mix = mix_record(number, count, personal, fti_records * 186);
            package.mix.insert(package.mix.end(), mix.begin(), mix.end());
            fti_records += count;
            if (count == 0) continue;
            for (std::size_t a = 0; a < areas.size(); ++a) {
                if (areas[a].number == number) entries.push_back({a, headers, marks, personal});
            }
        }
        if (with_xti) package.xti = xti;
        all_dat.insert(all_dat.end(), package.dat.begin(), package.dat.end());
        merge_package(package);
    }
    finish();

    std::map<unsigned, std::size_t> by_key;
    for (std::size_t a = 0; a < areas.size(); ++a) by_key[areas[a].key] = a;
    Bytes inf = last_header;
    Bytes mix;
    Bytes fti;
    Bytes xti;
    for (const auto& [key, a] : by_key) {
        inf.insert(inf.end(), areas[a].record.begin(), areas[a].record.end());
        const auto offset = static_cast<std::uint32_t>(fti.size());
        unsigned count = 0;
        unsigned personal = 0;
        for (const ModelEntry& entry : entries) {
            if (entry.area != a) continue;
            fti.insert(fti.end(), entry.headers.begin(), entry.headers.end());
            xti.insert(xti.end(), entry.marks.begin(), entry.marks.end());
            count += static_cast<unsigned>(entry.headers.size() / 186);
            personal += entry.personal;
        }
        if (count == 0) continue;
        const Bytes record = mix_record(areas[a].number, count, personal, offset);
        mix.insert(mix.end(), record.begin(), record.end());
    }
    EXPECT_EQ(read_bytes(dest("INF")), inf);
    EXPECT_EQ(read_bytes(dest("MIX")), mix);
    EXPECT_EQ(read_bytes(dest("FTI")), fti);
    EXPECT_EQ(read_bytes(dest("XTI")), xti);
    EXPECT_EQ(read_bytes(dest("DAT")), all_dat);
    EXPECT_GT(mix.size(), 20u * 14u);
}

}  // namespace
}  // namespace mgx_test
