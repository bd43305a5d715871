/*
 * Exercises the manager between the game code and the platform SDK implementation, with a
 * recording host in place of the Java side. Calls run down from the manager through the
 * implementation to the host, where the tests read them back by method name. Callbacks run up as
 * JSON text, from the host or the implementation, and end in the handler stored in _VSdkCallback.
 * The current manager is shared through Instance(), so the order of creation and destruction
 * matters. Callbacks sent through the host are followed by a frame step before anything is
 * expected of them.
 */
#include "launcher/vsdk_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "launcher/game_utils.h"
#include "launcher/om_manager.h"
#include "launcher/update_info_config.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "tests/launcher/sdk/sdk_test_support.h"

namespace {

using NativeScripts::SDK::VSDKManager;
using SdkTesting::Host;
using SdkTesting::HostCallsWithoutActivityLookups;
using SdkTesting::InfoLines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Must match the manager's log text character for character, because the tests compare whole lines
// or count the lines that start with it.
constexpr const char* kCallbackLog = "VSDKManager OnVSDKCallbackFromPlatform jsonstr: ";

class VSDKManagerTest : public ::testing::Test {
protected:
    // As the launcher does: a node named "VSDKManager", the component, the
    // registration with the host.
    Engine::Ref<VSDKManager> CreateManager()
    {
        // The host addresses its callbacks by node name, so the name given here is the one that
        // later shows up as the callback target.
        Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("VSDKManager");
        Engine::Ref<VSDKManager> manager = node->AddComponent<VSDKManager>();
        // Called through Instance() and not through the local reference, so AddComponent must
        // already have made the new manager the current one.
        VSDKManager::Instance()->SetObjectName(node->Name());
        return manager;
    }

    // Collects what the game code's handler receives.
    void ListenAsGame(VSDKManager& manager)
    {
        // The handler keeps a pointer to the fixture, so it is valid only while the test runs. The
        // assignment replaces any handler set before.
        manager._VSdkCallback = [this](const std::string& text) { received_.push_back(text); };
    }

    // Stepped by hand to let host callbacks, first-frame initialisation and deferred destruction
    // happen at a known point.
    Engine::TestPlayer player_;
    std::vector<std::string> received_;
};

TEST_F(VSDKManagerTest, CreationPicksTheHostImplementationAndRegistersTheNodeWithTheHost)
{
    // Shows that no manager is left over from an earlier test. The Instance() checks in this suite
    // rely on that.
    EXPECT_FALSE(VSDKManager::Instance());
    const Engine::Ref<VSDKManager> manager = CreateManager();
    EXPECT_EQ(VSDKManager::Instance(), manager);
    EXPECT_EQ(manager->PartnerCorp(), 1009);
    EXPECT_TRUE(manager->IsInitFinish());

    const auto calls = Host().CallsOf("setObjectName");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.className, "com.xo.game.SDKCallback");
    // Comparing the arguments as one JSON array checks their number, order and values together.
    EXPECT_EQ(Engine::Host::JavaValuesToJson(calls[0].call.arguments), R"(["VSDKManager","OnVSDKCallbackFromPlatform"])");
    // Fatal on failure, because the next line dereferences the target.
    ASSERT_TRUE(Host().CallbackTarget());
    EXPECT_EQ(Host().CallbackTarget()->objectName, "VSDKManager");
}

TEST_F(VSDKManagerTest, ForwardersReachTheImplementation)
{
    const Engine::Ref<VSDKManager> manager = CreateManager();
    // Answers are set per class and method. The 7 differs from the 0 given without an
    // implementation, so it can only have come from the host.
    Host().SetAnswer(std::string(Engine::Host::kActivityClass), "getChannelId",
                     Engine::Host::RecordingHost::Returns(int32_t{7}));
    EXPECT_EQ(manager->GetChannelId(), 7);
    EXPECT_TRUE(manager->SwitchUser(true));
    manager->Logout();  // the implementation's false is dropped, and it calls nothing
    manager->ShowSdkFunc("share");
    // The caller passes one argument and the host receives two, the second being an empty text.
    EXPECT_EQ(Engine::Host::JavaValuesToJson(Host().CallsOf("showSdkFunc").at(0).call.arguments), R"(["share",""])");
    // Two calls above could log out, yet the host sees one logout. As Logout() calls nothing here,
    // it is the one made by SwitchUser(true).
    EXPECT_THAT(Host().CallsOf("logout"), ::testing::SizeIs(1));
}

TEST_F(VSDKManagerTest, WithoutImplementationEveryForwarderGivesItsDefault)
{
    // This reference keeps the C++ object alive after the engine has destroyed the component,
    // which is what lets the forwarders still be called on it.
    const Engine::Ref<VSDKManager> manager = CreateManager();
    Engine::DestroyImmediate(manager);  // destruction releases the implementation
    // Counted after the destruction, so host calls made while creating or destroying the manager
    // do not disturb the comparison at the end.
    const size_t callsBefore = HostCallsWithoutActivityLookups().size();

    VSDKManager& stale = *manager.Get();
    // Handed over by pointer, so a forwarder could change it. The last check proves that none did.
    VyzkSDK::Json json = {{"a", 1}};
    // Every answer is turned into text so that forwarders with different return types fit in one
    // table. Those without a result go through the comma operator and yield "nothing"; for them
    // the test is that the call returns and leaves no trace.
    struct Case {
        const char* name;
        std::function<std::string()> answer;
        const char* expected;
    };
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    auto none = [] { return std::string("nothing"); };
    // The defaults are not uniform: IsInitFinish, IsSupportShare, IsSupportLogout and IsSupportAd
    // give true, while IsSupportBindUser and IsSupportSdkFunc give false. Nothing ties this table
    // to the class, so a new forwarder needs its row added by hand.
    const Case cases[] = {
        {"IsInitFinish", [&] { return flag(stale.IsInitFinish()); }, "true"},
        {"IsSupportShare", [&] { return flag(stale.IsSupportShare()); }, "true"},
        {"IsSupportLogout", [&] { return flag(stale.IsSupportLogout()); }, "true"},
        {"IsSupportAd", [&] { return flag(stale.IsSupportAd()); }, "true"},
        {"GetChannelId", [&] { return std::to_string(stale.GetChannelId()); }, "0"},
        {"SwitchUser", [&] { return flag(stale.SwitchUser(true)); }, "false"},
        {"IsBindUser", [&] { return flag(stale.IsBindUser()); }, "false"},
        {"IsSupportBindUser", [&] { return flag(stale.IsSupportBindUser()); }, "false"},
        {"IsSupportSdkFunc", [&] { return flag(stale.IsSupportSdkFunc("customServer")); }, "false"},
        {"GetSdkFuncData", [&] { return stale.GetSdkFuncData("club", "x").value_or("none"); }, "none"},
        {"DoLogin", [&] { return stale.DoLogin(), none(); }, "nothing"},
        {"Logout", [&] { return stale.Logout(), none(); }, "nothing"},
        {"DeleteAccount", [&] { return stale.DeleteAccount(), none(); }, "nothing"},
        {"BindUser", [&] { return stale.BindUser(), none(); }, "nothing"},
        {"ExitGame", [&] { return stale.ExitGame(), none(); }, "nothing"},
        {"ShowCustomServer", [&] { return stale.ShowCustomServer(), none(); }, "nothing"},
        {"Share", [&] { return stale.Share(&json), none(); }, "nothing"},
        {"LogCustomEvent", [&] { return stale.LogCustomEvent("5", &json), none(); }, "nothing"},
        {"ShowAd", [&] { return stale.ShowAd(1, "p"), none(); }, "nothing"},
        {"Purchase", [&] { return stale.Purchase("p", &json), none(); }, "nothing"},
        {"PayCreateOrder", [&] { return stale.PayCreateOrder("p", &json), none(); }, "nothing"},
        {"GetGameClubData", [&] { return stale.GetGameClubData("{}"), none(); }, "nothing"},
        {"ShowSdkFunc", [&] { return stale.ShowSdkFunc("share"), none(); }, "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer(), c.expected) << c.name;
    }
    EXPECT_EQ(HostCallsWithoutActivityLookups().size(), callsBefore);
    EXPECT_EQ(json, (VyzkSDK::Json{{"a", 1}}));  // no implementation added "addParams"
}

TEST_F(VSDKManagerTest, HostCallbacksReachTheGameCodeWithTheirFullText)
{
    const Engine::Ref<VSDKManager> manager = CreateManager();
    ListenAsGame(*manager);
    Engine::LogCapture log;
    // Carries no credential, so the logged text equals the sent one. The redaction test below
    // covers the other case.
    const std::string text = R"({"eventType":1,"code":0,"uid":"u1"})";
    ASSERT_TRUE(Host().SendCallback(text));
    player_.StepFrame();
    EXPECT_THAT(received_, ElementsAre(text));
    // A superset match tolerates other info lines and does not fix the order of these two.
    EXPECT_THAT(InfoLines(log), ::testing::IsSupersetOf({std::string(kCallbackLog) + text,
                                                         std::string(kCallbackLog) + "_VSdkCallback != null"}));
}

// What a one-shot game handler sees of itself; namespace scope, so that the
// handler reaches it without captures of its own.
std::weak_ptr<int> gHandlerState;
// Starts as false, so the test also fails when the handler never runs.
bool gHandlerStateAliveAfterClearing = false;

// The handler empties the very std::function it was stored in while it is running. This passes
// only if the manager keeps the handler's captures alive until the call returns.
TEST_F(VSDKManagerTest, GameHandlerMayClearItselfWhileItRuns)
{
    const Engine::Ref<VSDKManager> manager = CreateManager();
    auto state = std::make_shared<int>(0);
    gHandlerState = state;
    // Moving the pointer in leaves the handler as the sole owner, so the weak pointer expires
    // exactly when the last copy of the handler is gone.
    manager->_VSdkCallback = [state = std::move(state)](const std::string&) {
        VSDKManager::Instance()->_VSdkCallback = nullptr;
        // The weak pointer is asked first; if the captures were already gone, the && keeps *state
        // from being read.
        gHandlerStateAliveAfterClearing = !gHandlerState.expired() && *state == 0;
    };
    manager->OnVSDKCallbackFromPlatform("{}");
    EXPECT_TRUE(gHandlerStateAliveAfterClearing);
    EXPECT_FALSE(manager->_VSdkCallback);
    EXPECT_TRUE(gHandlerState.expired());  // released once the call is over
}

TEST_F(VSDKManagerTest, CallbackWithoutGameHandlerIsLoggedOnceAndDropped)
{
    // The returned reference is dropped, so from here on the manager lives through its scene node
    // alone.
    CreateManager();
    Engine::LogCapture log;
    Host().SendCallback("{}");
    player_.StepFrame();
    const auto lines = InfoLines(log);
    // With a handler there are at least two such lines, the text and the note that the handler is
    // set. Without one, exactly one may remain.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with(kCallbackLog); }),
              1);
}

TEST_F(VSDKManagerTest, LoggedCallbacksHaveTheirCredentialsRedactedWhileTheGameGetsThemWhole)
{
    const Engine::Ref<VSDKManager> manager = CreateManager();
    ListenAsGame(*manager);
    Engine::LogCapture log;
    const std::string text = R"({"eventType":1,"code":0,"data":{"uid":"u1","accessToken":"t0k3n"}})";
    // Calls the entry point directly instead of going through the host, so no frame step is
    // needed.
    manager->OnVSDKCallbackFromPlatform(text);
    EXPECT_THAT(received_, ElementsAre(text));
    // Only the value of accessToken becomes "***"; the uid, the nesting and the key order stay as
    // sent.
    EXPECT_EQ(InfoLines(log).at(0),
              std::string(kCallbackLog) + R"({"eventType":1,"code":0,"data":{"uid":"u1","accessToken":"***"}})");
}

TEST_F(VSDKManagerTest, ImplementationCallbacksAreRoutedThroughTheManagerFromItsFirstFrame)
{
    const Engine::Ref<VSDKManager> manager = CreateManager();
    ListenAsGame(*manager);
    // Kept in a local so that the implementation can still be inspected after the manager is
    // destroyed.
    const auto implementation = OmSDK::OmManager::Instance();
    EXPECT_FALSE(implementation->_VSdkCallback);  // initialised before the first frame, not at creation
    player_.StepFrame();
    ASSERT_TRUE(implementation->_VSdkCallback);
    implementation->_VSdkCallback("{\"eventType\":2}");
    EXPECT_THAT(received_, ElementsAre("{\"eventType\":2}"));

    Engine::DestroyImmediate(manager);
    // The manager has to take its handler back when it goes, because the implementation is still
    // held here and could otherwise call into a destroyed manager.
    EXPECT_FALSE(implementation->_VSdkCallback);
}

TEST_F(VSDKManagerTest, CallbackAfterDestructionDoesNotReachTheGameCode)
{
    const Engine::Ref<VSDKManager> manager = CreateManager();
    ListenAsGame(*manager);
    Engine::Destroy(manager);
    player_.StepFrame();  // the deferred destroy runs
    EXPECT_FALSE(VSDKManager::Instance());

    Host().SendCallback("{\"eventType\":1}");
    player_.StepFrame();
    manager.Get()->OnVSDKCallbackFromPlatform("{\"eventType\":1}");  // a stale reference in the game code
    // Covers both attempts, the one through the host and the direct call on the destroyed object.
    // The handler was never cleared by the test, so the manager itself must hold the text back.
    EXPECT_THAT(received_, IsEmpty());
}

TEST_F(VSDKManagerTest, DestroyingAnOlderManagerKeepsTheNewerOneAsInstance)
{
    const Engine::Ref<VSDKManager> older = CreateManager();
    const Engine::Ref<VSDKManager> newer = CreateManager();
    EXPECT_EQ(VSDKManager::Instance(), newer);
    // Destruction may clear the shared instance only if it is the manager being destroyed.
    // Clearing it regardless would leave Instance() empty while the newer manager is alive.
    Engine::DestroyImmediate(older);
    EXPECT_EQ(VSDKManager::Instance(), newer);
    Engine::DestroyImmediate(newer);
    EXPECT_FALSE(VSDKManager::Instance());
}

TEST_F(VSDKManagerTest, CustomServerButtonAsksTheLiveImplementation)
{
    using NativeScripts::GameUtils;
    UpdateInfoConfig::LoadUpdateInfoConfig(R"({"sdk":{"btnCustomServer":true}})");
    const Engine::Ref<VSDKManager> manager = CreateManager();
    // The configuration switches the button on, but that alone is not enough: the host must also
    // report the function as supported.
    EXPECT_FALSE(GameUtils::CheckCustomServerBtnState());  // the host's default answer

    // Changed after the first query, so the true result below shows that the earlier answer was
    // not cached.
    Host().SetAnswer(std::string(Engine::Host::kActivityClass), "isSupportSdkFunc",
                     Engine::Host::RecordingHost::Returns(true));
    EXPECT_TRUE(GameUtils::CheckCustomServerBtnState());
    EXPECT_EQ(Engine::Host::JavaValuesToJson(Host().CallsOf("isSupportSdkFunc").back().call.arguments),
              R"(["customServer"])");

    Engine::DestroyImmediate(manager);
    // The configuration and the host's answer are unchanged; the missing manager alone turns the
    // result to false.
    EXPECT_FALSE(GameUtils::CheckCustomServerBtnState());
}

}  // namespace
