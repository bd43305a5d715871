/*
 * Checks how structs travel to JSON text and back through a single Serialize method, which serves
 * both reading and writing. Field ties a key to a member; FromJsonText fills an object that
 * already exists, so whatever the text leaves out keeps its earlier value. Fields of the wrong
 * kind cost a warning each and leave the member alone, while text that is not a JSON object
 * throws.
 */
#include "platform/resources/json_archive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"

namespace Engine {
namespace {

enum class Mode : int32_t { Offline = 0, Host = 1, Web = 2 };

struct Element {
    std::string PackageName;
    std::string Version = "1.0";
    void Serialize(Archive& a)
    {
        Field(a, "PackageName", PackageName);
        Field(a, "Version", Version);
    }
};

// Holds a member for each kind of value under test. The defaults are mostly neither zero nor
// empty, so a member that was left alone can be told from one that was reset.
struct Settings {
    int32_t concurrency = 10;
    int16_t small = 7;
    float scale = 0.5f;
    double ratio = 2.5;
    bool enabled = true;
    std::string label = "default";
    std::optional<std::string> note;
    Mode mode = Mode::Host;
    std::vector<int32_t> sizes{1};
    std::vector<Element> elements;
    Element nested;
    void Serialize(Archive& a)
    {
        Field(a, "concurrency", concurrency);
        Field(a, "small", small);
        Field(a, "scale", scale);
        Field(a, "ratio", ratio);
        Field(a, "enabled", enabled);
        Field(a, "label", label);
        Field(a, "note", note);
        Field(a, "mode", mode);
        Field(a, "sizes", sizes);
        Field(a, "elements", elements);
        Field(a, "nested", nested);
    }
};

TEST(JsonArchive, MissingFieldsKeepConstructionDefaults)
{
    Settings s;
    // The new array element is built with its own defaults before its fields are read, hence
    // Version "1.0" below.
    FromJsonText(s, R"({"concurrency": 3, "elements": [{"PackageName": "ui"}]})");
    EXPECT_EQ(s.concurrency, 3);
    EXPECT_EQ(s.scale, 0.5f);
    EXPECT_EQ(s.label, "default");
    EXPECT_EQ(s.mode, Mode::Host);
    EXPECT_EQ(s.sizes, std::vector<int32_t>{1});
    ASSERT_EQ(s.elements.size(), 1u);
    EXPECT_EQ(s.elements[0].PackageName, "ui");
    EXPECT_EQ(s.elements[0].Version, "1.0");
}

TEST(JsonArchive, RoundTripKeepsEveryValueExactly)
{
    Settings s;
    // The smallest int32_t, written as a subtraction because 2147483648 does not fit an int
    // literal.
    s.concurrency = -2147483647 - 1;
    s.small = -300;
    // The comparison below is exact, so the text must carry enough digits to restore the same
    // float; the same goes for the double 1e-300.
    s.scale = 0.1f;
    s.ratio = 1e-300;
    s.enabled = false;
    s.label = "初始化游戏";
    // An empty string is a value, not the absence of one, and must come back as such.
    s.note = "";
    s.mode = Mode::Web;
    s.sizes = {};
    s.elements = {{"a", "2"}, {"b", "3"}};
    s.nested = {"n", "9"};
    std::string text = ToJsonText(s);

    Settings back;
    // Filled beforehand so that the empty array in the text has to clear the vector; skipping it
    // or appending to it would leave 5 and 6.
    back.sizes = {5, 6};
    FromJsonText(back, text);
    EXPECT_EQ(back.concurrency, s.concurrency);
    EXPECT_EQ(back.small, -300);
    EXPECT_EQ(back.scale, 0.1f);
    EXPECT_EQ(back.ratio, 1e-300);
    EXPECT_FALSE(back.enabled);
    EXPECT_EQ(back.label, "初始化游戏");
    EXPECT_EQ(back.note, std::optional<std::string>(""));
    EXPECT_EQ(back.mode, Mode::Web);
    EXPECT_TRUE(back.sizes.empty());
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[1].PackageName, "b");
    EXPECT_EQ(back.nested.Version, "9");
}

TEST(JsonArchive, NullTextStaysDistinctFromEmpty)
{
    Settings s;
    // Starts with a value, so null has to remove it; written out again, the empty optional still
    // produces its key.
    s.note = "x";
    FromJsonText(s, R"({"note": null})");
    EXPECT_FALSE(s.note.has_value());
    EXPECT_EQ(ToJsonText(s).find(R"("note":null)") != std::string::npos, true);
}

TEST(JsonArchive, WrongKindsWarnAndKeepDefaults)
{
    struct Case {
        const char* json;
        const char* field;
    };
    // 4294967296 is 2^32, which cut to 32 bits would be 0, and 1.5 cut to an integer would be 1.
    // Both are refused instead of being converted.
    const Case cases[] = {
        {R"({"concurrency": "ten"})", "concurrency"},
        {R"({"concurrency": 4294967296})", "concurrency"},
        {R"({"concurrency": 1.5})", "concurrency"},
        {R"({"enabled": 1})", "enabled"},
        {R"({"label": 5})", "label"},
        {R"({"sizes": {"a": 1}})", "sizes"},
        {R"({"nested": [1]})", "nested"},
    };
    for (const Case& c : cases) {
        // A capture per case keeps the warning of one case out of the count of the next.
        LogCapture capture;
        Settings s;
        FromJsonText(s, c.json, "Settings");
        EXPECT_EQ(s.concurrency, 10) << c.json;
        EXPECT_TRUE(s.enabled) << c.json;
        EXPECT_EQ(s.label, "default") << c.json;
        EXPECT_EQ(s.sizes, std::vector<int32_t>{1}) << c.json;
        EXPECT_EQ(capture.Count(LogLevel::Warning, std::string("Settings: field '") + c.field + "'"), 1) << c.json;
    }
}

TEST(JsonArchive, AcceptsByteOrderMarkAndRejectsNonObjects)
{
    Settings s;
    // The first three bytes are the UTF-8 byte order mark. The last hex escape ends at the brace;
    // a digit or a letter from a to f there would be read as part of it.
    FromJsonText(s, "\xEF\xBB\xBF{\"concurrency\": 2}");
    EXPECT_EQ(s.concurrency, 2);
    // Valid JSON with an array at the top is refused just as malformed text is.
    EXPECT_THROW(FromJsonText(s, "[1, 2]"), std::invalid_argument);
    EXPECT_THROW(FromJsonText(s, "{broken"), std::invalid_argument);
}

}  // namespace
}  // namespace Engine
