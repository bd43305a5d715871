/*
 * Checks how version texts are split into numbers and how two versions are compared. The
 * comparison works on parsed parts, so a text has to pass ParseParts first.
 */
#include "launcher/app_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using NativeScripts::AppVersion;

TEST(AppVersion, ParsePartsReadsEveryPartOrNothing)
{
    struct Case {
        std::string text;
        std::optional<std::vector<int32_t>> parts;
    };
    // Spaces around a part, a sign and leading zeros are accepted. One bad part rejects the whole
    // text, be it empty, followed by letters or above the int32 maximum of 2147483647.
    const Case cases[] = {
        {"1.2.0", std::vector<int32_t>{1, 2, 0}},
        {"1.10.0", std::vector<int32_t>{1, 10, 0}},
        {"7", std::vector<int32_t>{7}},
        {" 1 . +2.-3", std::vector<int32_t>{1, 2, -3}},
        {"01.002", std::vector<int32_t>{1, 2}},
        {"2147483647.0", std::vector<int32_t>{2147483647, 0}},
        {"", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {".1", std::nullopt},
        {"1.x", std::nullopt},
        {"1.2a", std::nullopt},
        {"2147483648.0", std::nullopt},
        {"v1.0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppVersion::ParseParts(c.text), c.parts) << '"' << c.text << '"';
}

TEST(AppVersion, OlderOnlyWhenTheFirstDifferingCommonPartIsSmaller)
{
    struct Case {
        std::string app;
        std::string minimum;
        bool older;
    };
    // For 1.3.0 against 1.2.9, 3 > 2 decides and the 0 and 9 are ignored. When all common parts
    // are equal, the app is not older.
    const Case cases[] = {
        {"2.0.0", "1.5.0", false},
        {"1.4.9", "1.5.0", true},
        {"1.5.0", "1.5.0", false},
        {"1.10.0", "1.9.0", false},  // numbers, not texts
        {"1.9.0", "1.10.0", true},
        {"1.2", "1.2.1", false},     // only the common parts count
        {"1.2.3", "1.2", false},
        {"1.2.0", "1.2.0.5", false},
        {"0.9.9", "1", true},
        {"1.3.0", "1.2.9", false},   // later parts are not looked at
    };
    for (const Case& c : cases) {
        const auto app = AppVersion::ParseParts(c.app);
        const auto minimum = AppVersion::ParseParts(c.minimum);
        // Both must have parsed before they are dereferenced below.
        ASSERT_TRUE(app && minimum) << c.app << " / " << c.minimum;
        EXPECT_EQ(AppVersion::IsOlderThan(*app, *minimum), c.older) << c.app << " vs minimum " << c.minimum;
    }
}

}  // namespace
