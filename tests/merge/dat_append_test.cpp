// The package DATs into the merged one: the first package's DAT renamed into
// place, every later one appended, each showing the lines of a copy.
#include "merge/dat_append.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/packet_records.h"
#include "support/packet_steps.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::RawPacket;
using testsupport::read_file;

class DatAppend : public testsupport::PacketSteps {};

RawPacket package_with_dat(std::size_t length, std::uint8_t first) {
    Bytes dat;
    for (std::size_t i = 0; i < length; ++i)
        dat.push_back(static_cast<std::uint8_t>(first + i % 26u));
    return {.inf = testsupport::inf_with_areas({.login = "John Smith"}, {}), .dat = dat};
}

struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Sets the umask for the scope, and the one before back at its end.
class Umask {
  public:
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }

  private:
    mode_t before_;
};

TEST_F(DatAppend, FirstDatMovesAndBecomesANewFileOfMgxsOwn) {
    const Umask mask(027);
    const RawPacket first = package_with_dat(100, 'a');
    ino_t inode = 0;
    merge(first.files(), testsupport::stamp_time(0), [&] {
        // Bits an archiver may have set from the package, and the member's old time.
        fs::permissions(source("DAT"), static_cast<fs::perms>(04757));
        fs::last_write_time(source("DAT"), testsupport::stamp_time(-86400));
        inode = status_of(source("DAT")).st_ino;
    });
    EXPECT_FALSE(fs::exists(source("DAT")));
    const struct stat moved = status_of(dest("DAT"));
    EXPECT_EQ(moved.st_ino, inode);
    EXPECT_EQ(moved.st_mode & 07777, 0640u);
    EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(dest("DAT")),
              std::chrono::minutes(1));
    EXPECT_EQ(read_file(dest("DAT")), first.dat);

    const RawPacket second = package_with_dat(50, 'A');
    merge(second.files());
    EXPECT_EQ(read_file(source("DAT")), second.dat);  // appended, left where it was
    EXPECT_EQ(status_of(dest("DAT")).st_ino, inode);
    EXPECT_EQ(read_file(dest("DAT")), testsupport::joined({first.dat, second.dat}));
    EXPECT_EQ(merging_.dat_base, 100u);
}

TEST_F(DatAppend, DatWithAnotherNameIsCopiedAndThatNameKeepsItsBytes) {
    // Appending to a DAT taken over with its other name would change a file outside.
    const RawPacket first = package_with_dat(100, 'a');
    merge(first.files(), testsupport::stamp_time(0),
          [] { fs::create_hard_link(source("DAT"), "outside.dat"); });
    EXPECT_EQ(read_file(source("DAT")), first.dat);
    EXPECT_EQ(status_of(dest("DAT")).st_nlink, 1u);
    merge(package_with_dat(50, 'A').files());
    EXPECT_EQ(read_file("outside.dat"), first.dat);
    EXPECT_EQ(read_file(dest("DAT")).size(), 150u);
}

TEST_F(DatAppend, MovedAndAppendedDatsShowTheProgressOfACopyInChunks) {
    const RawPacket package = package_with_dat(2 * 32768 + 100, 'a');
    for (int n = 0; n < 3; ++n) {
        const packages::UnpackedPackage unpacked = unpack(package.files());
        const std::string console = testsupport::console_of([&] {
            merging_.dat_base = merge::append_package_dat(unpacked.files, merging_.merged.dat);
        });
        EXPECT_EQ(console, "0%\r50%\r100%\r.Dat is Copied\n") << "package " << n + 1;
        EXPECT_EQ(merging_.dat_base, static_cast<std::size_t>(n) * package.dat.size());
    }
    EXPECT_EQ(read_file(dest("DAT")), testsupport::joined({package.dat, package.dat, package.dat}));
}

}  // namespace
