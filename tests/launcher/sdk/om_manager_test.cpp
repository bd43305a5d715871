/*
 * Runs OmManager against a recording Java host and compares the calls that arrive there: kind,
 * class, member, signature and arguments. Answers and exceptions planted in the host show what
 * travels back to the caller. Custom event "5" also reports play time, measured on the test
 * player's clock and restarted by DoLogin and by each such report, so the order of logins, clock
 * steps and events matters in those tests. Current-activity look-ups are filtered out of the
 * counts because the bridge makes them for every activity call.
 */
#include "launcher/om_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/testing/test_player.h"
#include "tests/launcher/sdk/sdk_test_support.h"

namespace {

using Engine::Host::JavaCallKind;
using Engine::Host::JavaString;
using Engine::Host::JavaValue;
using Engine::Host::RecordingHost;
using OmSDK::OmManager;
using SdkTesting::Host;
using SdkTesting::HostCallsWithoutActivityLookups;
using VyzkSDK::Json;

constexpr std::string_view kActivity = Engine::Host::kActivityClass;

class OmManagerTest : public ::testing::Test {
protected:
    OmManager& Sdk() { return *OmManager::Instance(); }

    // The one host call the action made (besides current-activity look-ups).
    Engine::Host::JavaCall OnlyHostCall(const std::function<void()>& action)
    {
        // Counting from here lets a test use this helper repeatedly, as earlier calls stay in the
        // record.
        const size_t before = HostCallsWithoutActivityLookups().size();
        action();
        const auto calls = HostCallsWithoutActivityLookups();
        EXPECT_EQ(calls.size(), before + 1);
        // A failed EXPECT does not stop the function, so the empty case needs its own result;
        // back() on an empty vector would be undefined.
        return calls.empty() ? Engine::Host::JavaCall{} : calls.back().call;
    }

    // Sends the event and returns the JSON text the host received as its second argument. The
    // object is passed on by pointer and changed by the call, hence the non-const reference.
    std::string LoggedCustomEvent(std::string_view eventName, Json& json)
    {
        const Engine::Host::JavaCall call = OnlyHostCall([&] { Sdk().LogCustomEvent(eventName, &json); });
        // "<null>" keeps a null Java string apart from an empty one; an empty result means the
        // call did not have two arguments.
        return call.arguments.size() == 2 ? std::get<JavaString>(call.arguments[1]).value_or("<null>") : "";
    }

    // Supplies the manual clock, which moves by the amounts a test gives it and so makes the
    // durations exact.
    Engine::TestPlayer player_;
};

TEST_F(OmManagerTest, OperationsCallTheHostWithFixedNamesSignaturesAndTypedArguments)
{
    // The members are expected in this order, not sorted by name, so the text sent to the host
    // keeps the order of insertion.
    const Json payload = {{"order", "o1"}, {"amount", 6}};
    struct Case {
        const char* name;
        std::function<void(OmManager&)> action;
        JavaCallKind kind;
        std::string_view className;
        const char* member;
        // A JVM method descriptor: "(ILjava/lang/String;)V" takes an int and a String and returns
        // nothing. JNI finds a method by name and descriptor together, so a wrong one fails only
        // at run time.
        const char* signature;
        std::vector<JavaValue> arguments;
    };
    // Only SetObjectName is a static call on the callback class; the others go to the current
    // activity. SwitchUser reaches the Java method logout. A purchase without payload sends the
    // text "null", not a null String, and an omitted extra is sent as an empty text.
    const Case cases[] = {
        {"SetObjectName", [](OmManager& sdk) { sdk.SetObjectName("VSDKManager", "OnVSDKCallbackFromPlatform"); },
         JavaCallKind::Static, OmManager::kSdkCallbackClass, "setObjectName",
         "(Ljava/lang/String;Ljava/lang/String;)V",
         {JavaString("VSDKManager"), JavaString("OnVSDKCallbackFromPlatform")}},
        {"DoLogin", [](OmManager& sdk) { sdk.DoLogin(); }, JavaCallKind::Instance, kActivity, "doLogin", "()V", {}},
        {"GetChannelId", [](OmManager& sdk) { sdk.GetChannelId(); }, JavaCallKind::Instance, kActivity,
         "getChannelId", "()I", {}},
        {"SwitchUser", [](OmManager& sdk) { sdk.SwitchUser(false); }, JavaCallKind::Instance, kActivity, "logout",
         "()V", {}},
        {"ShowAd", [](OmManager& sdk) { sdk.ShowAd(3, "place"); }, JavaCallKind::Instance, kActivity, "showAd",
         "(ILjava/lang/String;)V", {int32_t{3}, JavaString("place")}},
        {"Purchase", [&payload](OmManager& sdk) { sdk.Purchase("gem_6", &payload); }, JavaCallKind::Instance,
         kActivity, "purchase", "(Ljava/lang/String;Ljava/lang/String;)V",
         {JavaString("gem_6"), JavaString(R"({"order":"o1","amount":6})")}},
        {"Purchase without payload", [](OmManager& sdk) { sdk.Purchase("gem_6", nullptr); },
         JavaCallKind::Instance, kActivity, "purchase", "(Ljava/lang/String;Ljava/lang/String;)V",
         {JavaString("gem_6"), JavaString("null")}},
        {"IsSupportSdkFunc", [](OmManager& sdk) { sdk.IsSupportSdkFunc("customServer"); }, JavaCallKind::Instance,
         kActivity, "isSupportSdkFunc", "(Ljava/lang/String;)Z", {JavaString("customServer")}},
        {"ShowCustomServer", [](OmManager& sdk) { sdk.ShowCustomServer(); }, JavaCallKind::Instance, kActivity,
         "showCustomServer", "()V", {}},
        {"ShowSdkFunc without extra", [](OmManager& sdk) { sdk.ShowSdkFunc("share"); }, JavaCallKind::Instance,
         kActivity, "showSdkFunc", "(Ljava/lang/String;Ljava/lang/String;)V", {JavaString("share"), JavaString("")}},
        {"ShowSdkFunc with extra", [](OmManager& sdk) { sdk.ShowSdkFunc("share", "x"); }, JavaCallKind::Instance,
         kActivity, "showSdkFunc", "(Ljava/lang/String;Ljava/lang/String;)V", {JavaString("share"), JavaString("x")}},
        {"GetSdkFuncData without extra", [](OmManager& sdk) { sdk.GetSdkFuncData("club"); }, JavaCallKind::Instance,
         kActivity, "getSdkFuncData", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
         {JavaString("club"), JavaString("")}},
        {"GetSdkFuncData with extra", [](OmManager& sdk) { sdk.GetSdkFuncData("club", "{}"); },
         JavaCallKind::Instance, kActivity, "getSdkFuncData",
         "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", {JavaString("club"), JavaString("{}")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Engine::Host::JavaCall call = OnlyHostCall([&] { c.action(Sdk()); });
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.className, c.className);
        EXPECT_EQ(call.member, c.member);
        EXPECT_EQ(call.signature, c.signature);
        EXPECT_EQ(call.arguments, c.arguments);
        // A static call has no target object to compare.
        if (c.kind == JavaCallKind::Instance) {
            EXPECT_EQ(call.target, Engine::Host::JavaBridge::CurrentActivity());
        }
    }
}

TEST_F(OmManagerTest, HostAnswersAreReturnedAndNullStaysApartFromEmpty)
{
    Host().SetAnswer(std::string(kActivity), "getChannelId", RecordingHost::Returns(int32_t{42}));
    Host().SetAnswer(std::string(kActivity), "isSupportSdkFunc", RecordingHost::Returns(true));
    EXPECT_EQ(Sdk().GetChannelId(), 42);
    EXPECT_TRUE(Sdk().IsSupportSdkFunc("customServer"));
    // The Java method behind this returns void, so true is OmManager's own answer, the same for
    // both flags.
    EXPECT_TRUE(Sdk().SwitchUser(false));
    EXPECT_TRUE(Sdk().SwitchUser(true));

    EXPECT_EQ(Sdk().GetSdkFuncData("club"), std::nullopt);  // the default answer is a null String
    Host().SetAnswer(std::string(kActivity), "getSdkFuncData", RecordingHost::Returns(JavaString("")));
    // An empty Java string stays a value; only a null one becomes nullopt.
    EXPECT_EQ(Sdk().GetSdkFuncData("club"), std::optional<std::string>(""));
}

TEST_F(OmManagerTest, BaseOperationsMakeNoHostCall)
{
    // Logout does not reach the host here and returns false; the Java logout is called through
    // SwitchUser.
    EXPECT_FALSE(Sdk().Logout());
    EXPECT_TRUE(Sdk().IsInitFinish());
    EXPECT_TRUE(Sdk().IsSupportLogout());
    EXPECT_TRUE(Sdk().IsSupportAd());
    // Differs from a plain VSDKBase, which answers true.
    EXPECT_FALSE(Sdk().IsSupportShare());
    const Json share = {{"title", "t"}};
    Sdk().Share(&share);
    Sdk().PayCreateOrder("gem_6", &share);
    Sdk().GetGameClubData("{}");
    Sdk().DeleteAccount();
    Sdk().ExitGame();
    // One check at the end covers all the operations above, including those that return nothing.
    EXPECT_THAT(HostCallsWithoutActivityLookups(), ::testing::IsEmpty());
}

TEST_F(OmManagerTest, HostErrorsReachTheCaller)
{
    // An exception raised in Java has to surface as JavaException instead of being swallowed by
    // the bridge or by OmManager.
    Host().SetAnswer(std::string(kActivity), "doLogin", RecordingHost::Throws("java.lang.IllegalStateException", "x"));
    EXPECT_THROW(Sdk().DoLogin(), Engine::Host::JavaException);
}

TEST_F(OmManagerTest, EventFiveReportsWholeSecondsSinceTheLastLoginOrReport)
{
    Sdk().DoLogin();
    player_.Clock().Advance(12.7);
    Json first = {{"a", 1}};
    // 12.7 seconds are cut to 12, not rounded to 13. addParams holds JSON as a text inside the
    // JSON, which is why its quotes are escaped.
    EXPECT_EQ(LoggedCustomEvent("5", first), R"({"a":1,"addParams":"{\"game_duration\":12}"})");
    EXPECT_EQ(first, (Json{{"a", 1}, {"addParams", R"({"game_duration":12})"}}));  // the caller keeps the member

    player_.Clock().Advance(3.2);
    Json second = {{"a", 1}};
    // Counted from the previous report. Measured from the login it would be 12.7 + 3.2 = 15.9 and
    // give 15.
    EXPECT_EQ(LoggedCustomEvent("5", second), R"({"a":1,"addParams":"{\"game_duration\":3}"})");
}

TEST_F(OmManagerTest, EventFiveBeforeAnyLoginCountsFromStartUp)
{
    player_.Clock().Advance(2.5);  // the manual clock starts at 1 s
    Json json = Json::object();
    // With no login the count runs from clock zero: 1 + 2.5 = 3.5, cut to 3. Counting from the
    // clock's starting value would give 2.
    EXPECT_EQ(LoggedCustomEvent("5", json), R"({"addParams":"{\"game_duration\":3}"})");
}

TEST_F(OmManagerTest, OtherEventsPassEmptyExtraParametersAndLeaveThePlayTimeAlone)
{
    Sdk().DoLogin();
    player_.Clock().Advance(5.0);
    Json other = {{"level", 3}};
    // Events other than "5" still get the member, but as the text of an empty object.
    EXPECT_EQ(LoggedCustomEvent("50", other), R"({"level":3,"addParams":"{}"})");
    EXPECT_EQ(Host().CallsOf("logCustomEvent").back().call.arguments[0], JavaValue(JavaString("50")));

    player_.Clock().Advance(2.0);
    Json five = Json::object();
    // 5 + 2 seconds since the login. Had event "50" restarted the count, this would be 2.
    EXPECT_EQ(LoggedCustomEvent("5", five), R"({"addParams":"{\"game_duration\":7}"})");
}

TEST_F(OmManagerTest, CustomEventWithoutObjectCallsNothing)
{
    // Without an object there is nowhere to put addParams, so even event "5" is dropped before the
    // host is called.
    Sdk().LogCustomEvent("5");
    EXPECT_THAT(Host().CallsOf("logCustomEvent"), ::testing::IsEmpty());
}

TEST_F(OmManagerTest, PurchaseLogsThePayloadWithCredentialsRedacted)
{
    Engine::LogCapture log;
    const Json payload = {{"order", "o1"}, {"sign", "s3cr3t"}};
    Sdk().Purchase("gem_6", &payload);
    Sdk().Purchase("gem_6", nullptr);
    // The value of sign is masked in the log, and a missing payload is logged as "null".
    EXPECT_THAT(SdkTesting::InfoLines(log), ::testing::ElementsAre(R"(Media pay Purchase : {"order":"o1","sign":"***"})",
                                                                   "Media pay Purchase : null"));
    // Masking applies to the log line only; the host must receive the real value, or the purchase
    // data would be altered. Index 0 is the first purchase, the one with a payload.
    EXPECT_EQ(Host().CallsOf("purchase")[0].call.arguments[1], JavaValue(JavaString(R"({"order":"o1","sign":"s3cr3t"})")));
}

}  // namespace
