/*
 * Splits paths into directory, name and extension and joins such parts again, as plain strings: no
 * file has to exist.
 */
#include "run/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitPath, TakesDirectoryNameAndExtension) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // The directory keeps its slash and the extension its dot, so the three parts in a row spell
    // the path again. The dot in a.b/ belongs to the directory, and a backslash is an ordinary
    // character.
    const Case cases[] = {
        {"/home/me/mail/MYBBS.*", "/home/me/mail/", "MYBBS", ".*"},
        {"MYBBS.ZIP", "", "MYBBS", ".ZIP"},
        {"in/*.ZIP", "in/", "*", ".ZIP"},
        {"dir/", "dir/", "", ""},
        {"VERYLONGNAME.000", "", "VERYLONGNAME", ".000"},
        {"a.b/NAME", "a.b/", "NAME", ""},
        {"back\\slash.x", "", "back\\slash", ".x"},
    };
    for (const Case& c : cases) {
        const run::SplitPath parts = run::split_path(c.path);
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

TEST(MergePath, JoinsWithOneSlashAndOneDot) {
    // A separator is added only where it is missing, and an empty directory or extension gets
    // none.
    EXPECT_EQ(run::merge_path("$$_S_$$.TMP", "MYBBS", "INF"), "$$_S_$$.TMP/MYBBS.INF");
    EXPECT_EQ(run::merge_path("in/", "MYBBS", ".ZIP"), "in/MYBBS.ZIP");
    EXPECT_EQ(run::merge_path("", "MYBBS", ""), "MYBBS");
}

}  // namespace
