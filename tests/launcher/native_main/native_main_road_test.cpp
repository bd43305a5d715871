// The start-up road in-process, against a loopback content server: the
// successful start and the failure paths that are cheap to reach here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/global_settings.h"
#include "launcher/progress_bar_view.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/code/module.h"
#include "platform/crash/crash_reporter.h"
#include "platform/engine/scene.h"
#include "platform/engine/screen.h"
#include "platform/host/recording_host.h"
#include "platform/web/web_transfer.h"
#include "tests/launcher/native_main/native_main_test_support.h"

namespace NativeMainTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ContentFault = ::Testing::ContentServer::Fault;
using Engine::LogLevel;

// Full text of the switch lines a complete run logs, compared with ElementsAreArray, so a missing,
// repeated or swapped state fails a test. The retry test uses the same list to show that retrying
// a fetch logs no second switch line.
const std::vector<std::string> kSwitchLinesInRunOrder = {
    "===========SwitchState : STATE_START",
    "===========SwitchState : STATE_INIT_GAME",
    "===========SwitchState : STATE_INIT_SDK",
    "===========SwitchState : STATE_LOAD_REMOTE_CONFIG",
    "===========SwitchState : STATE_GET_SERVER_STATE",
    "===========SwitchState : STATE_GET_UPDATE_INFO",
    "===========SwitchState : STATE_APP_UPDATE",
    "===========SwitchState : STATE_CHECK_UPDATE",
    "===========SwitchState : STATE_START_GAME",
};

// Filters by the start of the message and keeps log order. It returns whole messages, so callers
// can compare the varying rest of a line as well as count the lines.
std::vector<std::string> InfoLinesStartingWith(const Engine::LogCapture& log, std::string_view prefix)
{
    std::vector<std::string> lines;
    for (const std::string& message : log.Messages(LogLevel::Info)) {
        if (message.starts_with(prefix)) lines.push_back(message);
    }
    return lines;
}

// (event name, eventId) of every analytics track, in order.
std::vector<std::pair<std::string, std::string>> Tracks()
{
    std::vector<std::pair<std::string, std::string>> tracks;
    for (const auto& call : Engine::Analytics::AnalyticsSdk::Calls()) {
        // Other SDK calls are recorded in the same list, for example the "Start" call that comes
        // first, so they are skipped here.
        if (call.method != "Track") continue;
        const auto* eventId = call.properties.Find("eventId");
        // A track without an eventId property yields an empty second element instead of being
        // dropped. The property has to hold a string, otherwise std::get throws.
        tracks.emplace_back(call.argument, eventId ? std::get<std::string>(*eventId) : "");
    }
    return tracks;
}

// Lists direct children only, in sibling order, so an ElementsAre check on the result also pins
// which child comes after which. The node must not be null.
std::vector<std::string> ChildNames(const Ref<Engine::SceneNode>& node)
{
    std::vector<std::string> names;
    const Ref<Engine::Transform> transform = node->GetTransform();
    for (int32_t i = 0; i < transform->ChildCount(); ++i) names.push_back(transform->GetChild(i)->Node()->Name());
    return names;
}

class NativeMainRoadTest : public RoadTest {
protected:
    // The whole successful road up to the hand-over.
    Ref<NativeMain> RunToHandOver()
    {
        PublishStartFiles(UpdateInfoJson());
        PublishPackages();
        Ref<NativeMain> launcher = CreateLauncher();
        EXPECT_TRUE(StepUntilState(launcher, EStartUpState::STATE_START_GAME));
        return launcher;
    }
};

TEST_F(NativeMainRoadTest, SuccessfulStartWalksEveryStateAndHandsOver)
{
    PublishStartFiles(UpdateInfoJson());
    PublishPackages();
    Ref<NativeMain> launcher = CreateLauncher();
    // No frame has been stepped yet: activating the node inside CreateLauncher is enough to set
    // the instance and the sleep timeout.
    EXPECT_EQ(NativeMain::Instance(), launcher);
    EXPECT_EQ(launcher->GetDefaultPackageName(), std::nullopt);  // no hot update started yet
    EXPECT_EQ(Engine::Screen::SleepTimeout(), Engine::Screen::NeverSleep);
    ASSERT_TRUE(StepUntilState(launcher, EStartUpState::STATE_START_GAME));

    EXPECT_THAT(InfoLinesStartingWith(log_, "===========SwitchState : "), ElementsAreArray(kSwitchLinesInRunOrder));
    // The codes are not consecutive. The list holds what StepLineRecorder saw while log records
    // were written, so moving a log call relative to a step change can alter it.
    EXPECT_THAT(steps_->Lines(),
                ElementsAre("(S001)", "(S003)", "(S004)", "(S005)", "(S006)", "(S009)", "(S011)", "(S013)"));
    const std::vector<std::string> launchLines = InfoLinesStartingWith(log_, "[Launch] ");
    // Asserted rather than expected, because the fixed indexes 0 and 8 below are valid only when
    // there are exactly nine lines.
    ASSERT_EQ(launchLines.size(), 9u);
    EXPECT_THAT(launchLines[0], ::testing::StartsWith("[Launch] NativeMain Awake: "));
    EXPECT_THAT(launchLines[8], ::testing::StartsWith("[Launch] Game Start: "));

    // Two small files first, each fetched once.
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 1);
    EXPECT_EQ(server_.RequestCount("updateinfo.json"), 1);
    EXPECT_EQ(InfoCount("serverstate.json: 1"), 1);
    // PublishStartFiles serves the body "1", which does not mean maintenance.
    EXPECT_FALSE(::GlobalSettings::ServerMaintain());
    EXPECT_EQ(::GlobalSettings::UpdateInfo(), UpdateInfoJson());
    // The app version 1.2.0 comes from the fixture's player options and the minimum 1.0.0 from
    // updateinfo.json. As 1.2.0 is not older, the road passes STATE_APP_UPDATE without the store
    // dialog.
    EXPECT_EQ(InfoCount("appVersion:1.2.0, 远端要求app的最低版本:1.0.0"), 1);
    EXPECT_EQ(InfoCount("Done hot update"), 1);

    using Engine::Crash::CrashReporter;
    // The tags draw on different inputs of the fixture: udid is the configured host device id,
    // platform and sdkName match remote_config, and patchVersion matches updateinfo.json.
    EXPECT_EQ(CrashReporter::Tag("udid"), "device-1");
    EXPECT_EQ(CrashReporter::Tag("appVersion"), "1.2.0");
    EXPECT_EQ(CrashReporter::Tag("platform"), "Android");
    EXPECT_EQ(CrashReporter::Tag("platformLib"), "1.2.0");
    EXPECT_EQ(CrashReporter::Tag("platformVersion"), "1.2.0");
    EXPECT_EQ(CrashReporter::Tag("sdkName"), "debug");
    EXPECT_EQ(CrashReporter::Tag("patchVersion"), kPatchVersion);

    // Each of the five funnel steps sends a pair: the once-only event first, then the repeating
    // one. All the once-only events appear because the fixture opens its preferences in a fresh
    // data folder.
    EXPECT_THAT(Tracks(), ElementsAre(std::pair<std::string, std::string>{"preload_first", "1_初始化游戏_首次"},
                                      std::pair<std::string, std::string>{"preload", "1_初始化游戏"},
                                      std::pair<std::string, std::string>{"preload_first", "2_检查APP_首次"},
                                      std::pair<std::string, std::string>{"preload", "2_检查APP"},
                                      std::pair<std::string, std::string>{"preload_first", "3_开始更新_首次"},
                                      std::pair<std::string, std::string>{"preload", "3_开始更新"},
                                      std::pair<std::string, std::string>{"preload_first", "4_完成更新_首次"},
                                      std::pair<std::string, std::string>{"preload", "4_完成更新"},
                                      std::pair<std::string, std::string>{"preload_first", "5_完成初始化_首次"},
                                      std::pair<std::string, std::string>{"preload", "5_完成初始化"}));
    std::vector<std::string> prefKeys;
    for (const nlohmann::json& record : TraceRecords("pref")) {
        // The stored key is the event name followed directly by the event id: "preload_first" and
        // "1_初始化游戏_首次" give "preload_first1_初始化游戏_首次". Changing either part would make the
        // once-only event fire again for players who already have the old key.
        if (record["call"] == "SetInt") prefKeys.push_back(record["key"]);
    }
    EXPECT_THAT(prefKeys, ElementsAre("preload_first1_初始化游戏_首次", "preload_first2_检查APP_首次",
                                      "preload_first3_开始更新_首次", "preload_first4_完成更新_首次",
                                      "preload_first5_完成初始化_首次"));

    // The login screen, the nodes that persist, the bar below the dialog.
    const Ref<Engine::SceneNode> loginScene = Engine::SceneNode::Find("login_scene");
    ASSERT_TRUE(loginScene);
    EXPECT_TRUE(loginScene->GetScene()->IsPersistent());
    EXPECT_TRUE(launcherNode_->GetScene()->IsPersistent());
    EXPECT_TRUE(Engine::SceneNode::Find("VSDKManager")->GetScene()->IsPersistent());
    EXPECT_THAT(ChildNames(loginScene), ElementsAre("login_view", "ProgressBarView", "csComfirmPanel"));
    const Ref<NativeScripts::LoginView> view =
        loginScene->GetTransform()->Find("login_view")->GetComponent<NativeScripts::LoginView>();
    // The patch version comes first and the app version follows in brackets: 1.0.3 and 1.2.0 give
    // "V1.0.3 (1.2.0)". The "W" and "A" below are the warningTip and ageTip values of
    // UpdateInfoJson.
    EXPECT_EQ(view->m_VersionTxt->text(), "V1.0.3 (1.2.0)");
    EXPECT_EQ(view->m_WarningTxt->text(), "W");
    EXPECT_EQ(view->m_AgeTxt->text(), "A");
    EXPECT_EQ(view->m_DelayTipTxt->text(), "正在初始化游戏...");
    // Downloads filled the bar to 45 %; the code loading then reported 0 of 0 bytes.
    EXPECT_EQ(InfoCount("Total download progress : 2/2 "), 1);
    EXPECT_EQ(launcher->GetProgressBarPercent(), 0.0f);
    // The panel is in the child list checked above and still does not count as shown: being in the
    // tree and being found by Dialog are different things.
    EXPECT_FALSE(DialogShown());

    // The hand-over: the entry component on the launcher's node, created.
    const Engine::Type* entry = NativeMain::FindTypeByName("PatchScripts.GameApp");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(launcherNode_->GetComponent(*entry));
    EXPECT_EQ(InfoCount("PatchScripts.GameApp created"), 1);
    // Was std::nullopt before the hot update began; now it is the defaultPackageName that
    // CreateLauncher put into the setting.
    EXPECT_EQ(launcher->GetDefaultPackageName(), "assets");
    // An empty text matches every record of the level, so this demands a run without a single
    // error line.
    EXPECT_EQ(Count(LogLevel::Error, ""), 0);
}

TEST_F(NativeMainRoadTest, DownloadProgressFillsAtMostFortyFivePercent)
{
    // The road has to run first: it leaves the download callback connected and the progress bar
    // created, and the loop below then calls that callback directly.
    Ref<NativeMain> launcher = RunToHandOver();
    const Ref<NativeScripts::ProgressBarView> bar =
        Engine::SceneNode::Find("ProgressBarView")->GetComponent<NativeScripts::ProgressBarView>();
    const struct {
        int64_t currentBytes;
        int64_t totalBytes;
        float fraction;
        const char* shown;
    } cases[] = {
        {50, 100, 0.225f, "22%"},
        {100, 100, 0.45f, "45%"},
        {0, 0, 0.0f, "0%"},  // nothing to download: no 0/0
        {13107200, 13107200, 0.45f, "45%"},
    };
    for (const auto& c : cases) {
        hotUpdater_->onDownloadProgressCallback(1, 2, c.currentBytes, c.totalBytes);
        // This is an exact float comparison, so rearranging the arithmetic behind the bar can fail
        // it by a last-bit difference even when the label stays the same.
        EXPECT_EQ(launcher->GetProgressBarPercent(), c.fraction) << c.currentBytes << "/" << c.totalBytes;
        EXPECT_EQ(bar->ProgressText->text(), c.shown) << c.currentBytes << "/" << c.totalBytes;
    }
}

TEST_F(NativeMainRoadTest, ServerStateFetchRetriedFromTheDialogSucceedsOnceTheServerIsBack)
{
    PublishStartFiles(UpdateInfoJson());
    PublishPackages();
    // The fault stays on until ClearFaults, so every attempt of the first round gets a server
    // error.
    server_.SetFault("serverstate.json", ContentFault::ServerError);
    Ref<NativeMain> launcher = CreateLauncher();
    ASSERT_TRUE(StepUntilDialogShown());

    // One round makes five attempts, each logging a warning, and only the finished round logs the
    // single error and opens the dialog.
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 5);
    // The text stops at the question mark because the query after it differs from one round to the
    // next.
    EXPECT_EQ(Count(LogLevel::Warning, "HttpGet exception. url=" + server_.BaseUrl() + "/cdn/serverstate.json?"), 5);
    EXPECT_EQ(Count(LogLevel::Error, "获取更新维护状态配置文失败: result=ProtocolError,code=500,msg="), 1);
    const Ref<NativeScripts::PnlConfirmCs> dialog = Dialog();
    EXPECT_EQ(dialog->title->text(), "连接错误");
    EXPECT_EQ(dialog->content->text(), "无法连接服务器，请检查您的网络连接后再次尝试");
    EXPECT_EQ(dialog->doubleConfirmText->text(), "重试");
    EXPECT_EQ(dialog->doubleCancelText->text(), "退出游戏");
    EXPECT_EQ(launcher->CurrentState(), EStartUpState::STATE_GET_SERVER_STATE);

    // The server must be healthy before the button is pressed, since the press starts a new round.
    server_.ClearFaults();
    dialog->doubleConfirmButton->Press();
    ASSERT_TRUE(StepUntilState(launcher, EStartUpState::STATE_START_GAME));

    // Five failed attempts plus one that succeeds at once make six.
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 6);
    const std::vector<std::string> requestLines = InfoLinesStartingWith(log_, "获取更新维护状态配置文件: ");
    // Six requests but two lines: the URL is logged once per round, not once per attempt.
    ASSERT_EQ(requestLines.size(), 2u);
    EXPECT_NE(requestLines[0], requestLines[1]);  // a new cache-busting query
    // The retry repeats the step, not the state.
    EXPECT_THAT(InfoLinesStartingWith(log_, "===========SwitchState : "), ElementsAreArray(kSwitchLinesInRunOrder));
    EXPECT_EQ(InfoLinesStartingWith(log_, "[Launch] Require Server state: ").size(), 1u);
    EXPECT_THAT(steps_->Lines(), ElementsAre("(S001)", "(S003)", "(S004)", "(S005)", "(S006)", "(S009)", "(S011)",
                                             "(S013)"));
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(NativeMainRoadTest, QuitFromTheTranslatedFetchFailedDialogQuitsAndKeepsTheMaintenanceFlag)
{
    PublishStartFiles(UpdateInfoJson());
    // The table maps the Chinese source text to a translation per language. It has to be written
    // before the launcher runs, because it is loaded once and then kept.
    WriteResource("patch_lang_json", R"({"连接错误": {"ChineseSimplified": "Connection error"},
                                         "退出游戏": {"ChineseSimplified": "Quit"}})");
    server_.SetFault("serverstate.json", ContentFault::HtmlPage);
    CreateLauncher();
    ASSERT_TRUE(StepUntilDialogShown());
    // A web page in place of the file: one request, no warning, empty msg.
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 1);
    EXPECT_EQ(Count(LogLevel::Warning, "HttpGet exception"), 0);
    EXPECT_EQ(Count(LogLevel::Error, "获取更新维护状态配置文失败: result=Success,code=200,msg="), 1);
    const Ref<NativeScripts::PnlConfirmCs> dialog = Dialog();
    EXPECT_EQ(dialog->title->text(), "Connection error");
    EXPECT_EQ(dialog->doubleCancelText->text(), "Quit");
    EXPECT_EQ(dialog->doubleConfirmText->text(), "重试");  // no translation: the key itself
    EXPECT_EQ(InfoCount("  SetLang  "), 1);  // the table loads once

    dialog->doubleCancelButton->Press();
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    // The body of the web page was not taken as a server state, so the flag is still false after
    // the failed fetch.
    EXPECT_FALSE(::GlobalSettings::ServerMaintain());
}

TEST_F(NativeMainRoadTest, MaintenanceBodySetsTheFlagAndStartUpGoesOn)
{
    PublishStartFiles(UpdateInfoJson());
    // Replaces the "1" from PublishStartFiles. "0" with one trailing line feed still means
    // maintenance.
    WriteFileBytes(ServerPath("cdn/serverstate.json"), "0\n");
    Ref<NativeMain> launcher = CreateLauncher();
    // Maintenance does not stop the road here. No packages are published because the test ends as
    // soon as the hot-update state is entered.
    ASSERT_TRUE(StepUntilState(launcher, EStartUpState::STATE_CHECK_UPDATE));
    EXPECT_TRUE(::GlobalSettings::ServerMaintain());
    EXPECT_EQ(InfoCount("serverstate.json: 0\n"), 1);
}

TEST_F(NativeMainRoadTest, UnreadableUpdateInfoShowsTheRetryDialogAndTheRetryFetchesAgain)
{
    // The JSON breaks off after its first key. The download succeeds with code 200 and only the
    // parsing fails, which is why the error line pairs a success result with an "unreadable"
    // message.
    PublishStartFiles("{\"min_app_version\": ");
    Ref<NativeMain> launcher = CreateLauncher();
    ASSERT_TRUE(StepUntilDialogShown());
    EXPECT_EQ(Count(LogLevel::Error, "获取更新信息配置文失败: result=Success,code=200,msg=unreadable updateinfo.json: "),
              1);
    EXPECT_EQ(Dialog()->title->text(), "连接错误");
    EXPECT_EQ(::GlobalSettings::UpdateInfo(), "{\"min_app_version\": ");  // kept before reading
    // The first funnel events are sent only once the update information can be read, so a player
    // stuck at this dialog is not counted.
    EXPECT_TRUE(Tracks().empty());  // no funnel 1

    // Readable now, with a minimum that stops the road at the store dialog,
    // before any package is needed.
    WriteFileBytes(ServerPath("cdn/Android/updateinfo.json"), UpdateInfoJson("9.0.0"));
    Dialog()->doubleConfirmButton->Press();
    ASSERT_TRUE(StepUntilState(launcher, EStartUpState::STATE_APP_UPDATE));
    // One unreadable and one readable download. The switch line below still appears once, because
    // this retry repeats the fetch inside the state.
    EXPECT_EQ(server_.RequestCount("updateinfo.json"), 2);
    EXPECT_EQ(InfoLinesStartingWith(log_, "===========SwitchState : STATE_GET_UPDATE_INFO").size(), 1u);
}

TEST_F(NativeMainRoadTest, AppOlderThanTheMinimumStopsAtTheStoreDialog)
{
    PublishStartFiles(UpdateInfoJson("1.5.0"));
    // Starts from the options the fixture configured and changes only the version, so the folders
    // and the device id stay. This must happen before CreateLauncher, which starts the road.
    Engine::PlayerOptions options = Engine::Application::HarnessOptions();
    options.appVersion = "1.4.9";
    Engine::Application::Configure(options);
    Ref<NativeMain> launcher = CreateLauncher();
    ASSERT_TRUE(StepUntilDialogShown());

    // 1.4.9 is older than 1.5.0: the second parts, 4 and 5, decide, and the 9 in the last place
    // does not matter.
    EXPECT_EQ(InfoCount("appVersion:1.4.9, 远端要求app的最低版本:1.5.0"), 1);
    const Ref<NativeScripts::PnlConfirmCs> dialog = Dialog();
    // Only the single-button layout is active, so the player gets no button to decline the update.
    EXPECT_TRUE(dialog->singleGo->ActiveSelf());
    EXPECT_FALSE(dialog->doubleGo->ActiveSelf());
    EXPECT_EQ(dialog->singleConfirmText->text(), "马上更新");
    EXPECT_EQ(dialog->title->text(), "发现新版本");
    EXPECT_EQ(dialog->content->text(), "好消息，有新版本上架啦，马上去更新吧。");
    EXPECT_EQ(launcher->CurrentState(), EStartUpState::STATE_APP_UPDATE);

    dialog->singleConfirmButton->Press();
    EXPECT_EQ(Engine::Host::RecordingHost::Installed().CallsOf("launchAppDetail").size(), 1u);
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    // Steps a few more frames after the quit request to show that the road does not move on to the
    // hot update and asks for no package version.
    player_.StepFrames(3);
    EXPECT_EQ(InfoCount("===========SwitchState : STATE_CHECK_UPDATE"), 0);
    EXPECT_EQ(server_.RequestCount("game.version"), 0);
}

TEST_F(NativeMainRoadTest, UnparsableMinimumVersionIsNoRequirement)
{
    // "1.x" cannot be read as a version. The launcher logs a warning and goes on as if no minimum
    // were set, instead of locking players out.
    PublishStartFiles(UpdateInfoJson("1.x"));
    Ref<NativeMain> launcher = CreateLauncher();
    ASSERT_TRUE(StepUntilState(launcher, EStartUpState::STATE_CHECK_UPDATE));
    EXPECT_EQ(Count(LogLevel::Warning, "No minimum app version applies"), 1);
}

TEST_F(NativeMainRoadTest, WithoutServerConfigurationTheFetchFailsOneFrameLaterWithoutARequest)
{
    // No remote_config resource at all.
    CreateLauncher();
    player_.StepFrame();
    EXPECT_EQ(InfoCount("加载不到RemoteConfig"), 1);
    // Without a configuration the sdk name is still "debug", and analytics is still started before
    // anything else is called on it.
    EXPECT_EQ(Engine::Crash::CrashReporter::Tag("sdkName"), "debug");
    ASSERT_FALSE(Engine::Analytics::AnalyticsSdk::Calls().empty());
    EXPECT_EQ(Engine::Analytics::AnalyticsSdk::Calls().front().method, "Start");
    // After the first frame the failure has not been reported yet. Checking both sides of the
    // frame boundary pins the delay at exactly one frame.
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(Count(LogLevel::Error, "获取更新维护状态配置文失败"), 0);

    player_.StepFrame();
    EXPECT_TRUE(DialogShown());
    // No transfer was ever started, so the result reads InProgress with code 0 and the reason is
    // only in the message.
    EXPECT_EQ(Count(LogLevel::Error, "获取更新维护状态配置文失败: result=InProgress,code=0,msg=no URL"), 1);
    EXPECT_EQ(InfoCount("获取更新维护状态配置文件: "), 0);
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 0);

    // The retry fails the same way, again on a later frame, so the dialog comes back.
    Dialog()->doubleConfirmButton->Press();
    // Pressing the button takes the dialog away at once. Because the new failure arrives a frame
    // later, it opens the dialog after the old one has closed.
    EXPECT_FALSE(DialogShown());
    player_.StepFrame();
    EXPECT_TRUE(DialogShown());
    // The log keeps the first failure, so the total is two.
    EXPECT_EQ(Count(LogLevel::Error, "获取更新维护状态配置文失败"), 2);
}

TEST_F(NativeMainRoadTest, UnreadableServerConfigurationEndsInTheRetryDialogToo)
{
    // Present but cut short. Unlike a missing file this logs an error of its own, then both cases
    // continue without a URL and end in the same dialog.
    WriteResource("remote_config", "{\"resource_ip\": ");
    CreateLauncher();
    ASSERT_TRUE(StepUntilDialogShown());
    EXPECT_EQ(Count(LogLevel::Error, "RemoteConfig is unreadable: "), 1);
    EXPECT_EQ(Engine::Crash::CrashReporter::Tag("sdkName"), "debug");
    EXPECT_EQ(Count(LogLevel::Error, "获取更新维护状态配置文失败: result=InProgress,code=0,msg=no URL"), 1);
    EXPECT_EQ(Dialog()->title->text(), "连接错误");
}

TEST_F(NativeMainRoadTest, UsesALoginScreenThatIsAlreadyThere)
{
    // Instantiated before the launcher exists and given the name the launcher looks for, so it
    // should be adopted rather than duplicated.
    const Ref<Engine::SceneNode> existing = Engine::Instantiate(NativeScripts::RegisterLauncherTemplates().login);
    existing->Name("login_scene");
    CreateLauncher();
    player_.StepFrame();
    int32_t loginScreens = 0;
    for (Engine::Scene* scene : Engine::SceneManager::OpenScenes()) {
        // Adds 1 for each root with that name. All open scenes are searched, since the adopted
        // screen ends up in the persistent scene and a duplicate could sit in another.
        for (const Ref<Engine::SceneNode>& root : scene->RootNodes()) loginScreens += root->Name() == "login_scene";
    }
    EXPECT_EQ(loginScreens, 1);
    EXPECT_TRUE(existing->GetScene()->IsPersistent());
    // No ProgressBarView here: the bar is created when progress is first set, and this road has no
    // server configuration to download from.
    EXPECT_THAT(ChildNames(existing), ElementsAre("login_view", "csComfirmPanel"));
    EXPECT_THAT(steps_->Lines(), ::testing::Contains("(S001)"));
}

TEST_F(NativeMainRoadTest, GradingTipAndProgressBarOperationsForTheGameCode)
{
    Ref<NativeMain> launcher = CreateLauncher();
    player_.StepFrame();
    EXPECT_EQ(launcher->GetProgressBarPercent(), 0.0f);  // no bar yet
    // Hiding a bar that does not exist must neither fail nor create one.
    launcher->HideProgressBar();
    EXPECT_FALSE(Engine::SceneNode::Find("ProgressBarView"));

    launcher->ShowGradingTipUI();
    const Ref<Engine::SceneNode> panel = Engine::SceneNode::Find("gradingTipView");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetTransform()->Parent(), nullptr);
    // Unlike the login screen, the panel is a root node outside the persistent scene.
    EXPECT_FALSE(panel->GetScene()->IsPersistent());
    // Hiding only deactivates the node, which lets the next show call bring the same panel back.
    launcher->HideGradingUI();
    EXPECT_FALSE(panel->ActiveSelf());
    launcher->ShowGradingTipUI();  // the same panel again
    EXPECT_TRUE(panel->ActiveSelf());
    launcher->DestroyGradingTip();
    player_.StepFrame();
    // The destruction has taken effect after the frame, and a Ref to a destroyed node then tests
    // false.
    EXPECT_FALSE(panel);
    launcher->HideGradingUI();  // nothing left to hide

    launcher->SetProgressBar(0.3f, "tips");
    const Ref<NativeScripts::ProgressBarView> bar =
        Engine::SceneNode::Find("ProgressBarView")->GetComponent<NativeScripts::ProgressBarView>();
    // The value is used as given: 0.3 stays 0.3. The 45 % share applies to download progress, not
    // to calls from the game code.
    EXPECT_EQ(launcher->GetProgressBarPercent(), 0.3f);
    EXPECT_EQ(bar->Tips->text(), "tips");
    EXPECT_TRUE(bar->Info->ActiveSelf());
    launcher->HideProgressBar();
    // Hiding switches off the Info part of the bar; the bar component itself can still be used.
    EXPECT_FALSE(bar->Info->ActiveSelf());
}

TEST_F(NativeMainRoadTest, HotUpdateThatRaisesShowsTheRetryDialog)
{
    PublishStartFiles(UpdateInfoJson());
    // Without a HotUpdater on the node the hot update raises std::logic_error. The launcher turns
    // it into a log line and a dialog, so no packages are needed.
    Ref<NativeMain> launcher = CreateLauncher(/*withHotUpdater=*/false);
    ASSERT_TRUE(StepUntilDialogShown());
    EXPECT_EQ(launcher->CurrentState(), EStartUpState::STATE_CHECK_UPDATE);
    EXPECT_EQ(Count(LogLevel::Error, "NativeMain: the hot update failed: std::logic_error: "), 1);
    EXPECT_EQ(Dialog()->title->text(), "提示");
    EXPECT_EQ(Dialog()->content->text(), "获取文件失败，请检查您的网络后再次尝试。");

    // The retry enters the state again and fails at once; its dialog still
    // comes up, on the next frame. The once-only event is already stored.
    Dialog()->doubleConfirmButton->Press();
    EXPECT_FALSE(DialogShown());
    player_.StepFrame();
    EXPECT_TRUE(DialogShown());
    // This retry switches to the state again and logs a second line, while the fetch retries stay
    // inside their state.
    EXPECT_EQ(InfoCount("===========SwitchState : STATE_CHECK_UPDATE"), 2);
    const auto tracks = Tracks();
    EXPECT_EQ(std::count(tracks.begin(), tracks.end(),
                         std::pair<std::string, std::string>{"preload_first", "3_开始更新_首次"}),
              1);
    // The hot update never got under way, so no default package name is reported.
    EXPECT_EQ(launcher->GetDefaultPackageName(), std::nullopt);
}

// Destroyed while the server-state fetch is in flight, whether the attempt
// then succeeds or fails: no warning, no dialog, no further road lines.
class NativeMainDestroyedDuringFetchTest : public RoadTest, public ::testing::WithParamInterface<ContentFault> {};

TEST_P(NativeMainDestroyedDuringFetchTest, EndsSilently)
{
    PublishStartFiles(UpdateInfoJson());
    // ContentFault::None leaves the server healthy. The two parameters therefore cover the
    // completion that would continue the road and the one that would start another attempt.
    server_.SetFault("serverstate.json", GetParam());
    CreateLauncher();
    player_.StepFrame();  // the first attempt is sent; it completes in a later frame
    Engine::DestroyImmediate(launcherNode_);
    EXPECT_FALSE(NativeMain::Instance());

    // Waits until the orphaned transfer has finished. Checking earlier would pass simply because
    // its completion had not run yet.
    ASSERT_TRUE(player_.StepUntil([] { return Engine::WebTransferPump::ActiveCount() == 0; }));
    player_.StepFrames(3);
    // With the server error a living launcher would have made five attempts; here the first one
    // stays the last.
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 1);
    EXPECT_EQ(Count(LogLevel::Warning, ""), 0);
    EXPECT_EQ(Count(LogLevel::Error, ""), 0);
    EXPECT_EQ(InfoCount("serverstate.json: "), 0);
    EXPECT_EQ(InfoCount("===========SwitchState : STATE_GET_UPDATE_INFO"), 0);
    EXPECT_FALSE(DialogShown());
}

INSTANTIATE_TEST_SUITE_P(Attempts, NativeMainDestroyedDuringFetchTest,
                         ::testing::Values(ContentFault::None, ContentFault::ServerError));

TEST_F(NativeMainRoadTest, DialogActionsDoNothingOnceTheLauncherIsGone)
{
    PublishStartFiles(UpdateInfoJson());
    server_.SetFault("serverstate.json", ContentFault::NotFound);
    CreateLauncher();
    ASSERT_TRUE(StepUntilDialogShown());
    // The reference is taken while the dialog is up. The dialog sits under the login screen, not
    // under the launcher's node, so its buttons can still be pressed after the launcher is
    // destroyed.
    const Ref<NativeScripts::PnlConfirmCs> dialog = Dialog();
    Engine::DestroyImmediate(launcherNode_);

    dialog->doubleConfirmButton->Press();  // retry
    player_.StepFrames(3);
    // These are the five attempts of the round before the launcher went. A working retry would
    // have raised the count and logged a second request line.
    EXPECT_EQ(server_.RequestCount("serverstate.json"), 5);
    EXPECT_EQ(InfoLinesStartingWith(log_, "获取更新维护状态配置文件: ").size(), 1u);
}

}  // namespace
}  // namespace NativeMainTesting
