/*
 * Checks wildcard matching, file searches, packed file times, opening and the keyboard test
 * against the real file system and terminal. The search tests create files with set times through
 * make and read the result through names, which flattens it to paths in the order found. Tests
 * that need files run in a directory of their own, so relative names and patterns meet only what
 * the test put there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dir_search.h"
#include "platform/dos_stamp.h"
#include "platform/dos_wildcard.h"
#include "platform/fd.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "support/test_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DosWildcard, MatchesNameAndExtensionSeparately) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Letter case is ignored, and *.* also takes a name without a dot. A pattern without an
    // extension, such as MYBBS, matches only a name without one.
    const Case cases[] = {
        {"*.*", "anything", true},
        {"*.*", "a.b.c", true},
        {"MYBBS.*", "mybbs.zip", true},
        {"MYBBS.*", "MYBBS", true},
        {"MYBBS.*", "MYBBSX.ZIP", false},
        {"MYBBS.?", "MYBBS.1", true},
        {"MYBBS.?", "MYBBS.12", false},
        {"MYBBS.??", "MYBBS.1", true},
        // A '?' at the end of the extension may match nothing, never in the middle.
        {"MYBBS.???", "MYBBS.SU1", true},
        {"MYBBS.???", "MYBBS.BW", true},
        {"MYBBS.???", "MYBBS", true},
        {"MYBBS.1?", "MYBBS.1", true},
        {"MYBBS.?1", "MYBBS.1", false},
        {"M?BBS.ZIP", "MBBS.ZIP", false},
        {"MYBBS.???", "MYBBS.SU12", false},
        {"MYBBS.*", "MYBBS.000", true},
        {"M?BBS.ZIP", "MXBBS.zip", true},
        {"MYBBS", "MYBBS", true},
        {"MYBBS", "MYBBS.ZIP", false},
        {"*.ZIP", "x.zip", true},
        {"MY*.ZIP", "MYTHING.ZIP", true},
        {"VERYLONGNAME.*", "verylongname.su0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::dos_wildcard_match(c.pattern, c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
}

class FindFiles : public testsupport::InTestDir {
  protected:
    // Sets access and modification time alike, so the order of a search depends on the arguments
    // and not on when the test created the file. A failed ASSERT here returns from make only; the
    // calling test runs on, marked as failed.
    void make(const std::string& name, long seconds, long nanoseconds) {
        dir_.write(name, "x");
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    std::vector<std::string> names(const std::vector<std::string>& specs) {
        std::vector<std::string> result;
        for (const platform::FoundFile& found : platform::search_files(specs).files) {
            // The directory part carries its own slash, so in/ and MYBBS.ZIP join without a
            // separator.
            result.push_back(found.directory + found.name);
        }
        return result;
    }
};

TEST_F(FindFiles, OldestFirstToTheNanosecondThenByName) {
    make("MYBBS.SU2", 1000, 5);
    make("MYBBS.MO1", 1000, 4);
    make("mybbs.b", 900, 0);
    make("MYBBS.A", 900, 0);
    make("OTHER.ZIP", 100, 0);
    // The files were made in another order than the one expected. Two share second 900 and fall
    // back to their names; the two at second 1000 differ by one nanosecond, 4 before 5. OTHER.ZIP
    // is the oldest but does not match.
    EXPECT_EQ(names({"MYBBS.*"}),
              (std::vector<std::string>{"MYBBS.A", "mybbs.b", "MYBBS.MO1", "MYBBS.SU2"}));
}

TEST_F(FindFiles, OnlyRegularFilesAndLinksToThem) {
    make("MYBBS.ZIP", 100, 0);
    fs::create_directory("MYBBS.DIR");
    fs::create_symlink("MYBBS.ZIP", "MYBBS.LNK");
    fs::create_symlink("nowhere", "MYBBS.BAD");
    // The link and its target are one file, found once.
    EXPECT_EQ(names({"MYBBS.*"}).size(), 1u);
    // Second half: the link now leads to a file whose own name does not match the pattern, so it
    // is found through the link and listed under the link's name.
    fs::remove("MYBBS.ZIP");
    make("MYBBS.ZIP", 100, 0);
    fs::remove("MYBBS.LNK");
    make("real", 200, 0);
    fs::create_symlink("real", "MYBBS.LNK");
    EXPECT_EQ(names({"MYBBS.*"}), (std::vector<std::string>{"MYBBS.ZIP", "MYBBS.LNK"}));
}

TEST_F(FindFiles, SeveralSpecificationsKeepTheirDirectoriesAndTakeAFileOnce) {
    fs::create_directory("in");
    make("in/MYBBS.ZIP", 300, 0);
    make("MYBBS.ARJ", 200, 0);
    // The third specification matches in/MYBBS.ZIP a second time without adding it again. Age
    // orders the files across all specifications: 200 comes before 300, although the newer file
    // was asked for first.
    EXPECT_EQ(names({"in/MYBBS.ZIP", "MYBBS.ARJ", "in/MYBBS.*"}),
              (std::vector<std::string>{"MYBBS.ARJ", "in/MYBBS.ZIP"}));
    // A directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(names({"nothere/MYBBS.*"}).empty());
}

TEST_F(FindFiles, ListIsTakenWhenTheSearchStarts) {
    make("MYBBS.1", 100, 0);
    make("MYBBS.2", 200, 0);
    // The list has to be complete at this point: MYBBS.2 stays in it after its removal, and
    // MYBBS.000, though older than both, does not slip in.
    const platform::DirSearch search = platform::search_files({"MYBBS.*"});
    fs::remove("MYBBS.2");
    make("MYBBS.000", 50, 0);
    std::vector<std::string> seen;
    for (const platform::FoundFile& found : search.files) seen.push_back(found.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"MYBBS.1", "MYBBS.2"}));
}

class FileStamp : public testsupport::InTestDir {};

TEST_F(FileStamp, PacksLocalTimeAndClampsOldDates) {
    // The stamp is in local time, so the zone is fixed to make the expected values hold on any
    // machine; tzset has the C library take it over.
    setenv("TZ", "UTC", 1);
    tzset();
    dir_.write("f", "x");
    struct Case {
        long seconds;
        std::uint16_t time;
        std::uint16_t date;
    };
    // Time is hour, minute and half seconds in 5, 6 and 5 bits; date is years since 1980, month
    // and day in 7, 4 and 5. Second 58 is therefore stored as 29, and second 1 as 0. Time zero
    // lies before 1980 and becomes 1 January 1980, midnight.
    const Case cases[] = {
        // 1997-01-31 23:59:58 UTC
        {854755198, (23 << 11) | (59 << 5) | 29, ((1997 - 1980) << 9) | (1 << 5) | 31},
        // 1997-02-01 00:00:01: seconds are kept in 2-second steps
        {854755201, 0, ((1997 - 1980) << 9) | (2 << 5) | 1},
        // 1970: before the DOS epoch
        {0, 0, (1 << 5) | 1},
    };
    for (const Case& c : cases) {
        const timespec times[2] = {{c.seconds, 0}, {c.seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "f", times, 0), 0);
        const platform::Fd file(platform::open_file("f", platform::OpenMode::read_only, false));
        const std::optional<records::FileStamp> stamp = platform::file_dos_stamp(file.get());
        // Must hold before the optional is dereferenced below.
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->time, c.time) << c.seconds;
        EXPECT_EQ(stamp->date, c.date) << c.seconds;
    }
}

class OpenFile : public testsupport::InTestDir {};

TEST_F(OpenFile, RefusesLinksUnlessAskedToFollow) {
    dir_.write("target", "x");
    fs::create_symlink("target", "link");
    // A failed open gives a negative number rather than a descriptor, so there is nothing to close
    // here; the successful one below is owned by an Fd.
    EXPECT_LT(platform::open_file("link", platform::OpenMode::read_only, false), 0);
    const platform::Fd file(platform::open_file("link", platform::OpenMode::read_only, true));
    EXPECT_TRUE(file);
    fs::create_directory("dir");
    // Following links does not widen what may be opened: a directory is still refused.
    EXPECT_LT(platform::open_file("dir", platform::OpenMode::read_only, true), 0);
}

TEST(Keyboard, WithoutATerminalNoKeyWaits) {
    // Test runners give no terminal; piped input is read byte by byte instead.
    if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
    EXPECT_FALSE(platform::key_waiting());
}

}  // namespace
