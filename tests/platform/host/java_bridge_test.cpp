// The Java bridge against the recording host: typed calls and answers, null
// versus empty text, signature checks, Java exceptions, the call log and the
// "host" trace records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "platform/core/trace.h"
#include "platform/engine/player_options.h"
#include "platform/engine/testing/test_player.h"
#include "platform/host/java_bridge.h"
#include "platform/host/recording_host.h"

namespace {

using namespace Engine::Host;
using testing::ElementsAre;

constexpr std::string_view kText = "()Ljava/lang/String;";
constexpr std::string_view kLaunchLink = "(ILjava/lang/String;Ljava/lang/String;)Z";

// The device id comes back as the answer to getOpenUDID, and the data folder as the path of the
// external storage directory.
Engine::PlayerOptions OptionsWithDeviceId()
{
    Engine::PlayerOptions options;
    options.hostDeviceId = "device-7";
    options.dataFolder = testing::TempDir();
    return options;
}

// Members are initialised in declaration order, and that order matters: the player is built with
// its options first, then the reference binds to the host installed at that point, then the
// activity is read through the bridge. That read is itself a logged call, so the host's log
// already holds one entry when a test body starts.
class JavaBridgeTest : public testing::Test {
protected:
    Engine::TestPlayer player{OptionsWithDeviceId()};
    RecordingHost& host = RecordingHost::Installed();
    JavaObjectRef activity = JavaBridge::CurrentActivity();
};

TEST_F(JavaBridgeTest, CurrentActivityIsTheHostActivityObject)
{
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->ClassName(), kActivityClass);
    EXPECT_EQ(JavaBridge::CurrentActivity(), activity);
}

TEST_F(JavaBridgeTest, DefaultActivityAnswersAreTyped)
{
    EXPECT_EQ(JavaBridge::Call<JavaString>(activity, "getOpenUDID", kText), JavaString("device-7"));
    EXPECT_EQ(JavaBridge::Call<JavaString>(activity, "getCountryCode", kText), JavaString("CN"));
    EXPECT_EQ(JavaBridge::Call<int32_t>(activity, "getChannelId", "()I"), kDefaultChannelId);
    // std::nullopt passes a Java null for the last String parameter.
    EXPECT_TRUE(JavaBridge::Call<bool>(activity, "launchLinkDetail", kLaunchLink, 0, "https://store/x", std::nullopt));
    EXPECT_FALSE(JavaBridge::Call<bool>(activity, "isSupportSdkFunc", "(Ljava/lang/String;)Z", "customServer"));
    // A null Java String comes back as std::nullopt, which is distinct from an empty text.
    EXPECT_EQ(JavaBridge::Call<JavaString>(activity, "getSdkFuncData",
                                           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", "f", ""),
              std::nullopt);
    // Without a template argument the call expects a void result. These two lines pass by not
    // throwing, since a member the host does not know raises NoSuchMethodError.
    JavaBridge::Call(activity, "launchAppDetail", "()V");
    JavaBridge::Call(activity, "showAd", "(ILjava/lang/String;)V", 2, "place");
}

TEST_F(JavaBridgeTest, NullTextIsNotEmptyText)
{
    JavaBridge::Call<bool>(activity, "launchLinkDetail", kLaunchLink, 0, "u", std::nullopt);
    JavaBridge::Call<bool>(activity, "launchLinkDetail", kLaunchLink, 0, "u", "");
    const auto calls = host.CallsOf("launchLinkDetail");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call.arguments[2], JavaValue(JavaString()));
    EXPECT_EQ(calls[1].call.arguments[2], JavaValue(JavaString("")));
    // The JSON form keeps the difference too: null is written bare, empty text as a pair of
    // quotes.
    EXPECT_EQ(JavaValuesToJson(calls[0].call.arguments), R"([0,"u",null])");
    EXPECT_EQ(JavaValuesToJson(calls[1].call.arguments), R"([0,"u",""])");
}

TEST_F(JavaBridgeTest, CallsAreLoggedInOrderWithTheirAnswers)
{
    JavaBridge::CallStatic(kSdkCallbackClass, "setObjectName", "(Ljava/lang/String;Ljava/lang/String;)V",
                           "VSDKManager", "OnVSDKCallbackFromPlatform");
    JavaBridge::Call(activity, "doLogin", "()V");
    JavaBridge::Call(activity, "logCustomEvent", "(Ljava/lang/String;Ljava/lang/String;)V", "5", R"({"a":1})");

    std::vector<std::string> members;
    for (const RecordedJavaCall& recorded : host.Calls()) members.push_back(recorded.call.member);
    // The fixture's own currentActivity read comes first.
    EXPECT_THAT(members, ElementsAre("currentActivity", "setObjectName", "doLogin", "logCustomEvent"));
    // Taken by value, so the record does not depend on the lifetime of what Calls() returns.
    const RecordedJavaCall event = host.Calls().back();
    EXPECT_EQ(event.call.kind, JavaCallKind::Instance);
    EXPECT_EQ(event.call.target, activity);
    // A void call is logged with std::monostate as its answer, which is not the same value as a
    // null text.
    EXPECT_EQ(event.answer, JavaValue(std::monostate()));
    EXPECT_FALSE(event.exception);
}

TEST_F(JavaBridgeTest, TraceRecordsEveryCallExactly)
{
    // Created after the fixture has read the activity, so currentActivity is not among the traced
    // lines.
    Engine::TraceCapture trace;
    JavaBridge::CallStatic(kSdkCallbackClass, "setObjectName", "(Ljava/lang/String;Ljava/lang/String;)V",
                           "VSDKManager", "OnVSDKCallbackFromPlatform");
    JavaBridge::Call<bool>(activity, "launchLinkDetail", kLaunchLink, 0, "https://s/a", std::nullopt);
    EXPECT_THROW(JavaBridge::Call(activity, "vanish", "()V"), JavaException);

    // The object's description is taken from the object itself and spliced into the expected
    // lines, as it identifies this one instance.
    const std::string object = activity->Describe();
    // The arguments are a JSON array stored as a string, hence the escaped quotes inside it. A
    // static call has a null object, and a call that throws carries an "exception" field in place
    // of "answer".
    EXPECT_THAT(
        trace.Lines(),
        ElementsAre(
            R"({"kind":"host","call":"static","class":"com.xo.game.SDKCallback","method":"setObjectName",)"
            R"("signature":"(Ljava/lang/String;Ljava/lang/String;)V","object":null,)"
            R"("args":"[\"VSDKManager\",\"OnVSDKCallbackFromPlatform\"]","answer":null})",
            R"({"kind":"host","call":"instance","class":"com.xo.game.GameActivity","method":"launchLinkDetail",)"
            R"("signature":"(ILjava/lang/String;Ljava/lang/String;)Z","object":")" + object +
                R"(","args":"[0,\"https://s/a\",null]","answer":true})",
            R"({"kind":"host","call":"instance","class":"com.xo.game.GameActivity","method":"vanish",)"
            R"("signature":"()V","object":")" + object +
                R"(","args":"[]","exception":"java.lang.NoSuchMethodError: no method vanish()V in class )"
                R"(com.xo.game.GameActivity"})"));
}

TEST_F(JavaBridgeTest, UnknownMembersAndScriptedFailuresThrowJavaExceptions)
{
    try {
        JavaBridge::CallStatic("com.xo.Missing", "run", "()V");
        FAIL() << "no exception";
    } catch (const JavaException& error) {
        EXPECT_EQ(error.JavaClass(), "java.lang.NoSuchMethodError");
    }
    // Reading a static field of an unknown class fails the same way as calling a method on it.
    EXPECT_THROW(JavaBridge::GetStatic<int32_t>("com.xo.Missing", "count", "I"), JavaException);

    // Set without a signature, so it applies to reStart whatever its signature. The class and
    // message given here are joined as "class: message" in what() and in the log.
    host.SetAnswer(std::string(kActivityClass), "reStart", RecordingHost::Throws("java.lang.IllegalStateException", "busy"));
    try {
        JavaBridge::Call(activity, "reStart", "()V");
        FAIL() << "no exception";
    } catch (const JavaException& error) {
        EXPECT_STREQ(error.what(), "java.lang.IllegalStateException: busy");
    }
    // A call that throws is still logged, with the exception text beside it.
    const RecordedJavaCall failed = host.Calls().back();
    EXPECT_EQ(failed.call.member, "reStart");
    EXPECT_EQ(failed.exception, "java.lang.IllegalStateException: busy");

    // A null target surfaces as a Java exception, unlike the signature mismatches in the next
    // test, which are std::invalid_argument.
    EXPECT_THROW(JavaBridge::Call(nullptr, "reStart", "()V"), JavaException);
}

TEST_F(JavaBridgeTest, CallsThatDoNotFitTheirSignatureNeverReachTheHost)
{
    // The fixture's currentActivity read is already in the log, so the test compares against this
    // count and not against zero.
    const std::size_t before = host.Calls().size();
    // Wrong argument count, wrong argument type, wrong result type, unsupported signature.
    EXPECT_THROW(JavaBridge::Call<bool>(activity, "launchLinkDetail", kLaunchLink, 0, "u"), std::invalid_argument);
    // An int64_t is a Java long (J) and the signature asks for an int (I); the value 0 would fit,
    // but the bridge goes by type and does not narrow.
    EXPECT_THROW(JavaBridge::Call<bool>(activity, "launchLinkDetail", kLaunchLink, int64_t{0}, "u", "p"),
                 std::invalid_argument);
    EXPECT_THROW(JavaBridge::Call<int32_t>(activity, "getOpenUDID", kText), std::invalid_argument);
    // "[I" is an int array, a type the signature parser refuses.
    EXPECT_THROW(JavaBridge::Call(activity, "pick", "([I)V", nullptr), std::invalid_argument);
    EXPECT_EQ(host.Calls().size(), before);
}

TEST_F(JavaBridgeTest, ConfiguredAnswersReplaceDefaultsAndMustFitTheSignature)
{
    host.SetAnswer(std::string(kActivityClass), "getCountryCode", RecordingHost::Returns(JavaString("DE")));
    EXPECT_EQ(JavaBridge::Call<JavaString>(activity, "getCountryCode", kText), JavaString("DE"));
    // An answer for one signature wins over the any-signature answer.
    host.SetAnswer(std::string(kActivityClass), "getCountryCode", std::string(kText),
                   [](const JavaCall&) -> JavaValue { return JavaString("FR"); });
    EXPECT_EQ(JavaBridge::Call<JavaString>(activity, "getCountryCode", kText), JavaString("FR"));
    // Set last, but for a signature that takes an int, so it must not displace the answer stored
    // for the signature without parameters.
    host.SetAnswer(std::string(kActivityClass), "getCountryCode", "(I)Ljava/lang/String;",
                   RecordingHost::Returns(JavaString("other")));
    EXPECT_EQ(JavaBridge::Call<JavaString>(activity, "getCountryCode", kText), JavaString("FR"));

    // SetAnswer accepts the int although the signature returns a String; the misfit is reported
    // once a call asks for the answer.
    host.SetAnswer(std::string(kActivityClass), "getOpenUDID", std::string(kText), RecordingHost::Returns(int32_t{1}));
    EXPECT_THROW(JavaBridge::Call<JavaString>(activity, "getOpenUDID", kText), std::logic_error);
}

TEST_F(JavaBridgeTest, FreeDiskSpaceFollowsTheStorageCalls)
{
    using Bridge = JavaBridge;
    const JavaString state = Bridge::CallStatic<JavaString>(kEnvironmentClass, "getExternalStorageState", kText);
    ASSERT_EQ(state, JavaString("mounted"));
    // The directory is a Java object, so its path takes a second call on the returned reference.
    const JavaObjectRef directory =
        Bridge::CallStatic<JavaObjectRef>(kEnvironmentClass, "getExternalStorageDirectory", "()Ljava/io/File;");
    const JavaString path = Bridge::Call<JavaString>(directory, "getPath", kText);
    EXPECT_EQ(path, JavaString(testing::TempDir()));
    const JavaObjectRef root =
        Bridge::CallStatic<JavaObjectRef>(kEnvironmentClass, "getRootDirectory", "()Ljava/io/File;");
    EXPECT_EQ(Bridge::Call<JavaString>(root, "getPath", kText), JavaString("/"));

    const JavaObjectRef statFs = Bridge::New(kStatFsClass, "(Ljava/lang/String;)V", path);
    const int64_t available = Bridge::Call<int64_t>(statFs, "getAvailableBytes", "()J");
    struct statvfs stats {};
    ASSERT_EQ(::statvfs(path->c_str(), &stats), 0);
    // Free space may move between the two reads; the unit and scale must agree.
    const int64_t expected = static_cast<int64_t>(stats.f_bavail) * static_cast<int64_t>(stats.f_frsize);
    // The tolerance is 64 MiB. With 10 GiB free, an answer given in KiB would miss by almost the
    // whole 10 GiB, so a wrong unit still fails.
    EXPECT_NEAR(static_cast<double>(available), static_cast<double>(expected), 64.0 * 1024 * 1024);

    // Constructing the object for a missing path has to succeed: a throw here lies outside the try
    // block and would fail the test. The error belongs to getAvailableBytes.
    const JavaObjectRef missing = Bridge::New(kStatFsClass, "(Ljava/lang/String;)V", "/no/such/dir");
    try {
        Bridge::Call<int64_t>(missing, "getAvailableBytes", "()J");
        FAIL() << "no exception";
    } catch (const JavaException& error) {
        EXPECT_EQ(error.JavaClass(), "java.lang.IllegalArgumentException");
    }
}

TEST(JavaSignatureTest, ParsesTheSupportedTypes)
{
    const JavaSignature launch = JavaSignature::ParseMethod("(ILjava/lang/String;Ljava/lang/String;)Z");
    EXPECT_THAT(launch.parameters, ElementsAre(JavaType::Int, JavaType::String, JavaType::String));
    EXPECT_EQ(launch.result, JavaType::Boolean);
    // J is long, F float and Z boolean; a class other than java.lang.String, such as java.io.File,
    // parses as Object.
    const JavaSignature mixed = JavaSignature::ParseMethod("(JFZLjava/io/File;)V");
    EXPECT_THAT(mixed.parameters, ElementsAre(JavaType::Long, JavaType::Float, JavaType::Boolean, JavaType::Object));
    EXPECT_EQ(mixed.result, JavaType::Void);
    EXPECT_EQ(JavaSignature::ParseField("Landroid/app/Activity;"), JavaType::Object);

    // In order: no text, no parameter list, no result, void as a parameter, an unclosed list, text
    // after the result, an array, an empty class name, a class name without its semicolon, and
    // double, which is not supported.
    for (const char* bad : {"", "V", "()", "(V)V", "(I", "()VV", "([I)V", "(L;)V", "(Ljava/lang/String)V", "(D)V"}) {
        EXPECT_THROW(JavaSignature::ParseMethod(bad), std::invalid_argument) << bad;
    }
    // Void is valid as a method's result but not as the type of a field.
    EXPECT_THROW(JavaSignature::ParseField("V"), std::invalid_argument);
}

}  // namespace
