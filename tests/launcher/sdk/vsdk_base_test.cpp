#include "launcher/vsdk_base.h"

#include <gtest/gtest.h>

namespace {

using VyzkSDK::RedactSecretsForLog;

TEST(RedactSecretsForLog, ReplacesCredentialValuesOnlyInJson)
{
    const std::pair<std::string, std::string> cases[] = {
        // nothing to hide: the text exactly as it came, spacing included
        {R"({ "eventType": 1, "code": 0 })", R"({ "eventType": 1, "code": 0 })"},
        {"not json token=abc", "not json token=abc"},
        {"", ""},
        {R"({"token":"abc","code":0})", R"({"token":"***","code":0})"},
        // key parts in any case, anywhere in the key, any value kind
        {R"({"accessToken":"a","SessionId":7,"user_password":"p","appSecret":{"k":1},"sign":"s","authCode":"c","Ticket":null})",
         R"({"accessToken":"***","SessionId":"***","user_password":"***","appSecret":"***","sign":"***","authCode":"***","Ticket":"***"})"},
        {R"({"apiKey":"k","PWD":"p","Cookie":"c","oauthCredentials":["x"],"jwt":"j","uid":3})",
         R"({"apiKey":"***","PWD":"***","Cookie":"***","oauthCredentials":"***","jwt":"***","uid":3})"},
        // at any depth, in arrays, and inside texts that hold JSON
        {R"({"data":{"list":[{"uid":1,"ticket":"t"}]}})", R"({"data":{"list":[{"uid":1,"ticket":"***"}]}})"},
        {R"({"data":"{\"uid\":1,\"token\":\"t\"}"})", R"({"data":"{\"uid\":1,\"token\":\"***\"}"})"},
        {R"({"data":"{not json","uid":2})", R"({"data":"{not json","uid":2})"},
        {R"([{"secret":1},2])", R"([{"secret":"***"},2])"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(RedactSecretsForLog(text), expected) << text;
    }
}

// The walk stops at the JSON reader's nesting limit: deeper values are
// hidden as a whole instead of overflowing the stack.
TEST(RedactSecretsForLog, ValuesNestedBeyondTheLimitAreHidden)
{
    const auto nested = [](int levels, const std::string& inner) {
        return std::string(levels, '[') + inner + std::string(levels, ']');
    };
    constexpr int kLimit = NativeScripts::kMaxJsonDepth;
    EXPECT_EQ(RedactSecretsForLog(nested(kLimit, "1")), nested(kLimit, "1"));
    EXPECT_EQ(RedactSecretsForLog(nested(kLimit + 1, "1")), nested(kLimit, R"("***")"));
    EXPECT_EQ(RedactSecretsForLog(nested(200000, "")), nested(kLimit, R"("***")"));
    // A JSON text inside a string counts from the depth of that string.
    const std::string inText = R"([[{"data":")" + std::string(kLimit, '[') + std::string(kLimit, ']') + R"("}]])";
    EXPECT_EQ(RedactSecretsForLog(inText),
              R"([[{"data":")" + std::string(kLimit - 3, '[') + R"(\"***\")" + std::string(kLimit - 3, ']') + R"("}]])");
}

TEST(RedactSecretsForLog, JsonValuesComeBackAsCompactText)
{
    EXPECT_EQ(VyzkSDK::RedactedJsonForLog(VyzkSDK::Json{{"order", "o"}, {"password", "p"}}),
              R"({"order":"o","password":"***"})");
    EXPECT_EQ(VyzkSDK::RedactedJsonForLog(VyzkSDK::Json(nullptr)), "null");
}

TEST(VSDKBase, NeutralBehaviourOfEveryOperation)
{
    VyzkSDK::VSDKBase sdk;
    EXPECT_TRUE(sdk.IsInitFinish());
    EXPECT_TRUE(sdk.IsSupportShare());
    EXPECT_TRUE(sdk.IsSupportLogout());
    EXPECT_TRUE(sdk.IsSupportAd());
    EXPECT_EQ(sdk.GetChannelId(), 0);
    EXPECT_FALSE(sdk.Logout());
    EXPECT_FALSE(sdk.SwitchUser(true));
    EXPECT_FALSE(sdk.IsBindUser());
    EXPECT_FALSE(sdk.IsSupportBindUser());
    EXPECT_FALSE(sdk.IsSupportSdkFunc("customServer"));
    EXPECT_EQ(sdk.GetSdkFuncData("club"), std::nullopt);

    sdk._VSdkCallback = [](const std::string&) {};
    sdk.Destroy();
    EXPECT_FALSE(sdk._VSdkCallback);
}

}  // namespace
