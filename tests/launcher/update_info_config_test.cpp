/*
 * Feeds JSON texts to UpdateInfoConfig and checks its static getters before a read, after a good
 * one, and after a failed or empty one. A successful load replaces the information that the
 * getters share, while a load that throws or gets no text keeps the previous one. When the running
 * app version is named in verify_app_version, the getters switch to the verify_ twins of the keys.
 * Values under "sdk" can be read as bool, int or text, each with its own conversion rules. The
 * tables load one text per row and name the row in the failure trace.
 */
#include "launcher/update_info_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

using NativeScripts::Json;

// The information is static, yet the first test expects none to be loaded, so each test has to
// start from a cleared state.
class UpdateInfoConfigTest : public LauncherTesting::LauncherTest {};

TEST_F(UpdateInfoConfigTest, DefaultsBeforeAnyRead)
{
    EXPECT_EQ(UpdateInfoConfig::GetInstance(), nullptr);
    EXPECT_EQ(UpdateInfoConfig::GetAppUrl(), "app_url_const");
    EXPECT_EQ(UpdateInfoConfig::GetElectronicTagUrl(), "");
    EXPECT_EQ(UpdateInfoConfig::GetWhiteList(), "");
    // "0.0.0" stands only while nothing has been read. After a read, an absent version key gives
    // the empty text instead, as TextMembers shows.
    EXPECT_EQ(UpdateInfoConfig::GetMinAppVersion(), "0.0.0");
    EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), "0.0.0");
    EXPECT_EQ(UpdateInfoConfig::GetResourceUrl(), "");
    EXPECT_EQ(UpdateInfoConfig::GetVerifyAppVersion(), "0.0.0");
    EXPECT_FALSE(UpdateInfoConfig::IsVerifyAppVersion());
    // Without information the tree getters give a JSON null, the text readings give no value, and
    // the int and bool readings give 0 and false.
    EXPECT_TRUE(UpdateInfoConfig::GetSDK().is_null());
    EXPECT_TRUE(UpdateInfoConfig::GetGameServers().is_null());
    EXPECT_EQ(UpdateInfoConfig::GetSDKJsonData(), std::nullopt);
    EXPECT_EQ(UpdateInfoConfig::GetSdkStringValue("ageTip"), std::nullopt);
    EXPECT_EQ(UpdateInfoConfig::GetSdkIntValue("n"), 0);
    EXPECT_FALSE(UpdateInfoConfig::GetSdkBoolValue("ftueEvent"));
}

TEST_F(UpdateInfoConfigTest, ReadsTheFixtureAndLogs)
{
    const std::string text =
        R"({"min_app_version":"1.0.0","patch_version":"1.0.3","resource_url":"http://127.0.0.1:9/pkg",)"
        R"("sdk":{"ftueEvent":true,"gradingTip":"G","warningTip":"W","ageTip":"A"}})";
    Engine::LogCapture log;
    UpdateInfoConfig::LoadUpdateInfoConfig(text);
    // ElementsAre allows exactly these two info lines in this order, with the loaded text whole
    // and unchanged behind the second message.
    EXPECT_THAT(log.Messages(Engine::LogLevel::Info),
                ::testing::ElementsAre("开始加UpdateInfoConfig", "UpdateInfoConfig加载成功:" + text));
    EXPECT_EQ(UpdateInfoConfig::GetMinAppVersion(), "1.0.0");
    EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), "1.0.3");
    EXPECT_EQ(UpdateInfoConfig::GetResourceUrl(), "http://127.0.0.1:9/pkg");
    EXPECT_TRUE(UpdateInfoConfig::GetSdkBoolValue("ftueEvent"));
    EXPECT_EQ(UpdateInfoConfig::GetSdkStringValue("ageTip"), "A");
    // The tree is written back without spaces and with its keys in the order read. Sorted keys
    // would put ageTip first and fail here.
    EXPECT_EQ(UpdateInfoConfig::GetSDKJsonData(), R"({"ftueEvent":true,"gradingTip":"G","warningTip":"W","ageTip":"A"})");
}

struct TextCase {
    const char* name;
    std::string text;
    // No value means that the key was present with null; the empty text means that the key was
    // absent.
    std::optional<std::string> minAppVersion;
    std::optional<std::string> patchVersion;
};

TEST_F(UpdateInfoConfigTest, TextMembers)
{
    // Scalars of other types become text, 1.5 as "1.5" and false as "false". The byte order mark
    // is three bytes in front of the brace that the reader has to skip.
    const TextCase cases[] = {
        {"absent keys give the empty text", "{}", "", ""},
        {"null gives none", R"({"min_app_version":null,"patch_version":null})", std::nullopt, std::nullopt},
        {"bom", "\xEF\xBB\xBF{\"patch_version\":\"2\"}", "", "2"},
        {"numbers and bools as text", R"({"min_app_version":1.5,"patch_version":false})", "1.5", "false"},
        {"type names ignored", R"({"$type":"X","$values":[],"patch_version":"3"})", "", "3"},
        {"unknown keys ignored", R"({"app_version":"9","other":{"a":[1]},"patch_version":"4"})", "", "4"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing may carry over between rows: the fourth leaves "1.5" as the minimum version, and
        // the fifth, which lacks the key, expects the empty text.
        UpdateInfoConfig::LoadUpdateInfoConfig(c.text);
        EXPECT_EQ(UpdateInfoConfig::GetMinAppVersion(), c.minAppVersion);
        EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), c.patchVersion);
    }
}

TEST_F(UpdateInfoConfigTest, ReadErrorsLeaveThePreviousInformation)
{
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"patch_version":"1.0.3"})");
    // Wrong shapes for known keys, a root that is not an object, text that is not JSON, a text cut
    // off in the middle, and 200000 nested arrays. The last must end in a read error and not
    // exhaust the stack.
    const std::string bad[] = {
        R"({"patch_version":{"a":1}})", R"({"min_app_version":[1]})", R"({"sdk":"text"})", R"({"sdk":[1]})",
        R"({"game_server":{"a":1}})",   "<!DOCTYPE html>",             "[1,2]",            "{\"patch_version\":",
        R"({"sdk":{"a":)" + std::string(200000, '[') + std::string(200000, ']') + "}}",
    };
    for (const std::string& text : bad) {
        // Cut to 40 characters because the nested case is over 400000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_THROW(UpdateInfoConfig::LoadUpdateInfoConfig(text), NativeScripts::JsonReadError);
        // Still the value loaded before the loop, so a failed read must not publish anything it
        // had parsed up to the error.
        EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), "1.0.3");
    }
}

TEST_F(UpdateInfoConfigTest, NoTextLeavesThePreviousInformation)
{
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"patch_version":"1.0.3"})");
    Engine::LogCapture log;
    UpdateInfoConfig::LoadUpdateInfoConfig(std::nullopt);
    UpdateInfoConfig::LoadUpdateInfoConfig("");
    // One message for the missing text and one for the empty one. Neither throws, unlike the
    // malformed texts above.
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "加载不到UpdateInfoConfig"), 2);
    EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), "1.0.3");
}

TEST_F(UpdateInfoConfigTest, TreesAreHandedOut)
{
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"game_server":[{"id":1}],"pay_server":["p"],"sdk":null})");
    // Compared as parsed trees, so spacing does not matter.
    EXPECT_EQ(UpdateInfoConfig::GetGameServers(), Json::parse(R"([{"id":1}])"));
    EXPECT_EQ(UpdateInfoConfig::GetPayServer(), Json::parse(R"(["p"])"));
    // An explicit null for sdk reads the same as no sdk at all, and lookups inside it fall back to
    // their defaults.
    EXPECT_TRUE(UpdateInfoConfig::GetSDK().is_null());
    EXPECT_FALSE(UpdateInfoConfig::GetSdkBoolValue("ftueEvent"));
}

struct VerifyCase {
    const char* name;
    // Spliced into the document as it stands, so a text row brings its own quotes and the null row
    // can do without them.
    std::string verifyAppVersion;  // JSON value text
    bool verify;
};

// The running version only has to occur somewhere in verify_app_version. "1.2.01" therefore
// matches too, because its first five characters are "1.2.0", while an empty or null value matches
// nothing.
TEST_F(UpdateInfoConfigTest, VerifyTwinsFollowTheSubstringRule)
{
    // The running app version is 1.2.0.
    const VerifyCase cases[] = {
        {"named", R"("1.2.0")", true},
        {"one of several", R"("1.1.0,1.2.0")", true},
        {"substring of a longer version", R"("1.2.01")", true},
        {"other version", R"("1.3.0")", false},
        {"empty", R"("")", false},
        {"null", "null", false},
    };
    for (const VerifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every plain key and its twin hold different values, so a getter that reads the wrong
        // side is caught.
        UpdateInfoConfig::LoadUpdateInfoConfig(
            R"({"patch_version":"p","verify_patch_version":"vp","resource_url":"r","verify_resource_url":"vr",)"
            R"("game_server":[1],"verify_game_server":[2],"pay_server":[3],"verify_pay_server":[4],)"
            R"("sdk":{"k":"plain"},"verify_sdk":{"k":"verify"},"verify_app_version":)" +
            c.verifyAppVersion + "}");
        EXPECT_EQ(UpdateInfoConfig::IsVerifyAppVersion(), c.verify);
        EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), c.verify ? "vp" : "p");
        EXPECT_EQ(UpdateInfoConfig::GetResourceUrl(), c.verify ? "vr" : "r");
        EXPECT_EQ(UpdateInfoConfig::GetGameServers(), Json::parse(c.verify ? "[2]" : "[1]"));
        EXPECT_EQ(UpdateInfoConfig::GetPayServer(), Json::parse(c.verify ? "[4]" : "[3]"));
        EXPECT_EQ(UpdateInfoConfig::GetSdkStringValue("k"), c.verify ? "verify" : "plain");
    }
}

TEST_F(UpdateInfoConfigTest, AbsentVerifyTwinGivesTheEmptyText)
{
    // The version matches, so the twins are in force although none is given. The getters do not
    // fall back to the plain "p" or to the plain sdk value 1.
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"verify_app_version":"1.2.0","patch_version":"p","sdk":{"k":1}})");
    EXPECT_EQ(UpdateInfoConfig::GetPatchVersion(), "");
    EXPECT_EQ(UpdateInfoConfig::GetResourceUrl(), "");
    EXPECT_TRUE(UpdateInfoConfig::GetSDK().is_null());
    EXPECT_EQ(UpdateInfoConfig::GetSdkIntValue("k"), 0);
}

struct SdkValueCase {
    std::string value;  // JSON value text
    bool asBool;
    int32_t asInt;
    std::optional<std::string> asText;
    bool warns;  // for the bool reading
};

// As bool, a number is true unless it is zero, and a text must be "true" or "false" in any letter
// case; "42" gives false with a warning. As int, 2.9 is cut to 2, and 3000000000 gives 0 because
// it exceeds the int32 maximum of 2147483647. As text, numbers are written out, 1e300 as "1e+300".
TEST_F(UpdateInfoConfigTest, SdkValueConversions)
{
    const SdkValueCase cases[] = {
        {"true", true, 0, "true", false},
        {"false", false, 0, "false", false},
        {"1", true, 1, "1", false},
        {"0", false, 0, "0", false},
        {"-7", true, -7, "-7", false},
        {"2.9", true, 2, "2.9", false},
        {"0.0", false, 0, "0.0", false},
        {"\"true\"", true, 0, "true", false},
        {"\"TRUE\"", true, 0, "TRUE", false},
        {"\"False\"", false, 0, "False", false},
        {"\"42\"", false, 42, "42", true},
        {"\"yes\"", false, 0, "yes", true},
        {"\"\"", false, 0, "", true},
        {"null", false, 0, std::nullopt, false},
        {"{\"a\":1}", false, 0, "{\"a\":1}", true},
        {"[1]", false, 0, "[1]", true},
        {"3000000000", true, 0, "3000000000", false},
        {"1e300", true, 0, "1e+300", false},
    };
    for (const SdkValueCase& c : cases) {
        SCOPED_TRACE(c.value);
        UpdateInfoConfig::LoadUpdateInfoConfig(R"({"sdk":{"v":)" + c.value + "}}");
        // Opened after the load, so messages from loading are not counted.
        Engine::LogCapture log;
        EXPECT_EQ(UpdateInfoConfig::GetSdkBoolValue("v"), c.asBool);
        // Counted before the int and text readings run, so only warnings from the bool reading are
        // seen.
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), c.warns ? 1 : 0);
        EXPECT_EQ(UpdateInfoConfig::GetSdkIntValue("v"), c.asInt);
        EXPECT_EQ(UpdateInfoConfig::GetSdkStringValue("v"), c.asText);
        // An absent key reads quietly as no value, false or 0, whatever the type of its neighbour.
        EXPECT_EQ(UpdateInfoConfig::GetSdkStringValue("absent"), std::nullopt);
        EXPECT_FALSE(UpdateInfoConfig::GetSdkBoolValue("absent"));
        EXPECT_EQ(UpdateInfoConfig::GetSdkIntValue("absent"), 0);
    }
}

}  // namespace
