#include "packages/arj_names.h"

#include <gtest/gtest.h>

namespace {

TEST(MemberNameSafe, RefusesAbsoluteNamesAndParentParts) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"MYBBS.INF", true},     {"sub/dir/file", true}, {"a..b", true},
        {"..hidden", true},      {"../evil", false},     {"..\\evil", false},
        {"sub/../../x", false},  {"/etc/passwd", false}, {"\\x", false},
        {"sub/..", false},       {"..", false},          {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(packages::member_name_safe(c.name), c.safe) << c.name;
}

}  // namespace
