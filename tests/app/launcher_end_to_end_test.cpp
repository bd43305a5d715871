// The launcher app end to end: the `launcher` executable as a child process,
// a fresh data folder per test, a loopback content server holding a content
// set of the test game module. Each scenario asserts what the launcher leaves
// outside: its log, its trace and the requests the server saw.
//
// Runs are paced at 1000 frames per second (the road takes a few dozen
// frames); the frame cap ends every run, so nothing waits on a clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/launcher_app.h"
#include "launcher/game_utils.h"
#include "tests/app/app_test_support.h"
#include "tests/support/content_server/content_server.h"

namespace AppTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using Fault = ::Testing::ContentServer::Fault;

// A string because it is passed on as a command-line argument. At 1000 frames per second a run
// that does not quit by itself ends after about two seconds; Run's callers may pass a smaller cap.
constexpr const char* kFrameCap = "2000";

// The five funnel steps of a fresh data folder, each reported first as a once-only "preload_first"
// event and then as the repeatable "preload" event. A later run over the same data folder reports
// just the five "preload" entries.
const std::vector<std::string> kFirstStartTracks = {
    "preload_first/1_初始化游戏_首次", "preload/1_初始化游戏", "preload_first/2_检查APP_首次",
    "preload/2_检查APP",            "preload_first/3_开始更新_首次", "preload/3_开始更新",
    "preload_first/4_完成更新_首次", "preload/4_完成更新",    "preload_first/5_完成初始化_首次",
    "preload/5_完成初始化",
};

// Holds one data folder, one content set and one server per test. The usual order is Publish, then
// any SetFault, then Run, and last the checks on the returned LauncherRun and on the server's
// request log. The log adds up over all runs of a test until ResetCounters is called.
class LauncherEndToEnd : public ::testing::Test {
protected:
    // The server gets the path of a folder that does not exist yet; Publish fills it before it
    // starts the server.
    LauncherEndToEnd() : server_(Content()) { server_.SubstituteOrigin(::Testing::ContentServer::kOriginPlaceholder); }

    // Builds the content set, serves it, and points the resources at the server.
    void Publish(const ContentSetOptions& options = {})
    {
        // The content is built first, then the server starts, and only then is its BaseUrl written
        // into the built-in remote_config. Building again would bring back the base's address, so
        // the rewrite has to follow each build. The optional is dereferenced unchecked, which
        // relies on the base file being a JSON object.
        LauncherApp::BuildContentSet(FixtureContentSet(folder_.Root() / "src", options), signer_,
                                     LAUNCHER_APP_RESOURCES_DIR, Content(), Resources());
        server_.Start();
        const fs::path remoteConfig = Resources() / "remote_config.json";
        WriteText(remoteConfig, *LauncherApp::PointRemoteConfigAt(ReadText(remoteConfig), server_.BaseUrl()));
    }

    // A run over this test's data folder; later arguments override the defaults.
    LauncherRun Run(const std::vector<std::string>& arguments = {})
    {
        // All runs of one test share the "data" folder, so a second run finds the cache and the
        // saved flags of the first. The app version 1.2.0 lies above the fixture's min_app_version
        // 1.0.0, so the too-old check passes unless a test overrides it.
        std::vector<std::string> all{"--resources", Resources().string(), "--data",    (folder_.Root() / "data").string(),
                                     "--app-version", "1.2.0", "--udid",   "udid-e2e", "--frame-rate", "1000",
                                     "--max-frames", kFrameCap};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunLauncher(folder_.Root(), all);
    }

    fs::path Content() const { return folder_.Root() / "content"; }
    fs::path Resources() const { return folder_.Root() / "resources"; }

    // Looks the name up on disk, because the part between "game_" and ".bundle" is chosen by the
    // builder. It needs a published content set; without a match it records a failure and returns
    // an empty name.
    std::string GameBundle() const
    {
        for (const auto& entry : fs::directory_iterator(Content() / "pkg")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("game_") && name.ends_with(".bundle")) return name;
        }
        ADD_FAILURE() << "no game bundle";
        return {};
    }

    // Matches on the path without its query but returns the full targets. For example
    // "/cdn/serverstate.json?123" is cut to "/cdn/serverstate.json" for the comparison; a target
    // without '?' is compared whole, since find then gives npos.
    std::vector<std::string> Requests(std::string_view ending) const
    {
        std::vector<std::string> requests = server_.RequestLog();
        std::erase_if(requests, [&](const std::string& target) {
            return target.substr(0, target.find('?')).ends_with(ending) == false;
        });
        return requests;
    }

    // Counts version files, manifests and bundles alike, so zero means that the launcher did not
    // get as far as the packages.
    size_t PackageRequests() const
    {
        const std::vector<std::string> requests = server_.RequestLog();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [](const std::string& target) { return target.starts_with("/pkg/"); }));
    }

    // Exit code 0 shows that the app quit by itself and did not hit the frame cap. The [GameApp]
    // line comes from the game module, so it proves that the downloaded code was loaded and its
    // entry ran, which "Done hot update" alone does not.
    static void ExpectHandedOver(const LauncherRun& run)
    {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(run.Logged("Done hot update"));
        EXPECT_TRUE(run.Logged("I [GameApp] DefaultPackage: assets"));
    }

    // The dialog records: "show <title> | <content> | <confirm> | <cancel>",
    // "answer <answer> <button>", "hide".
    static std::vector<std::string> Dialogs(const LauncherRun& run)
    {
        std::vector<std::string> dialogs;
        for (const Json& record : run.Records("dialog")) {
            const std::string event = record.value("event", "");
            if (event == "show") {
                // A null "cancel" stands for a dialog with one button and is written as "-". The
                // key itself has to be in the record: indexing a const Json with an absent key is
                // undefined.
                dialogs.push_back("show " + record.value("title", "") + " | " + record.value("content", "") + " | " +
                                  record.value("confirm", "") + " | " +
                                  (record["cancel"].is_null() ? "-" : record["cancel"].get<std::string>()));
            } else if (event == "answer") {
                dialogs.push_back("answer " + record.value("answer", "") + " " + record.value("button", ""));
            } else {
                dialogs.push_back(event);
            }
        }
        return dialogs;
    }

    // The texts one label node was given, in order, so a test can check the whole sequence a
    // player saw and not just the last text.
    static std::vector<std::string> LabelTexts(const LauncherRun& run, std::string_view node)
    {
        std::vector<std::string> texts;
        for (const Json& record : run.Records("label")) {
            if (record.value("node", "") == node) texts.push_back(record.value("text", ""));
        }
        return texts;
    }

    // The order of these members matters. The constructor calls Content(), which reads folder_, so
    // folder_ must be declared before server_; and as members are destroyed in reverse, the server
    // is gone before its folder is deleted.
    TestFolder folder_;
    Engine::Assets::ManifestSigner signer_ = Engine::Assets::ManifestSigner::Generate();
    ::Testing::ContentServer server_;
};

TEST_F(LauncherEndToEnd, FirstStartOnWifiDownloadsAndHandsOver)
{
    Publish();
    const LauncherRun run = Run();
    ExpectHandedOver(run);

    EXPECT_EQ(run.LogCount("I ===========SwitchState : "), 9u);
    EXPECT_TRUE(run.Logged("I [GameApp] ServerMaintain: false"));
    EXPECT_TRUE(run.Logged(R"(I [GameApp] UpdateInfo: {"min_app_version":"1.0.0","patch_version":"1.0.3",)"
                           R"("sdk":{"ftueEvent":true,"gradingTip":"G","warningTip":"W","ageTip":"A"},)"
                           R"("resource_url":")" +
                           server_.BaseUrl() + "/pkg\"}"));

    // Both content files, each with an 18-digit cache buster, before any package file.
    const std::vector<std::string> requests = server_.RequestLog();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_THAT(requests[0], MatchesRegex(R"(/cdn/serverstate\.json\?[0-9]{18})"));
    EXPECT_THAT(requests[1], MatchesRegex(R"(/cdn/Android/updateinfo\.json\?[0-9]{18})"));
    // The first two requests are the content files, so every remaining one must go to a package.
    EXPECT_EQ(PackageRequests(), requests.size() - 2);
    // One bundle for "assets" and one for "game".
    EXPECT_EQ(Requests(".bundle").size(), 2u);

    EXPECT_EQ(run.Tracks(), kFirstStartTracks);
    // One flag for each once-only event; the second-run test relies on these having been stored.
    const std::vector<Json> writes = run.Records("pref", "SetInt");
    ASSERT_EQ(writes.size(), 5u);
    for (const Json& write : writes) {
        EXPECT_EQ(write["value"], 1);
        EXPECT_THAT(write.value("key", ""), ::testing::StartsWith("preload_first"));
    }
    // Five SetInt records and one further record for each of them make ten.
    EXPECT_EQ(run.Records("pref").size(), 10u);  // each flag saved at once
    EXPECT_TRUE(run.Records("dialog").empty());

    std::vector<std::string> tags;
    for (const Json& tag : run.Records("crash", "SetTag")) tags.push_back(tag.value("key", "") + "=" + tag.value("value", ""));
    EXPECT_THAT(tags, ElementsAre("udid=udid-e2e", "appVersion=1.2.0", "platform=Android", "platformLib=1.2.0",
                                  "platformVersion=1.2.0", "sdkName=debug", "patchVersion=1.0.3"));
    EXPECT_EQ(run.Records("screen", "SleepTimeout").size(), 1u);

    // The screen as a person saw it.
    EXPECT_THAT(LabelTexts(run, "ProcessTxt"),
                ElementsAre("(S001)", "(S003)", "(S004)", "(S005)", "(S006)", "(S009)", "(S011)", "(S013)"));
    EXPECT_THAT(LabelTexts(run, "VersionTxt"), ElementsAre("V1.0.3 (1.2.0)"));
    EXPECT_THAT(LabelTexts(run, "DelayTipTxt"), ElementsAre("正在初始化游戏..."));
    const std::vector<Json> progress = run.Records("progress");
    ASSERT_FALSE(progress.empty());
    // The launcher's part of the bar ends at 45%: no report may go beyond it, and the next check
    // makes sure that the end is really reached.
    for (const Json& report : progress) EXPECT_LE(report["fill"].get<double>(), 0.45f);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const Json& r) { return r["text"] == "45%"; }));
    EXPECT_THAT(run.terminal, HasSubstr("[screen] step: (S001)\n"));
    EXPECT_THAT(run.terminal, HasSubstr("[screen] step: (S013)"));
    EXPECT_THAT(run.terminal, HasSubstr("45% 正在初始化游戏..."));
    EXPECT_EQ(run.Records("quit").size(), 1u);
}

TEST_F(LauncherEndToEnd, SecondRunUsesTheCacheAndRepeatsNoOnceOnlyEvent)
{
    Publish();
    ASSERT_EQ(Run().exitCode, 0);
    // Clears the first run's requests, so the empty bundle list below speaks for the second run
    // alone.
    server_.ResetCounters();

    const LauncherRun second = Run();
    ExpectHandedOver(second);
    EXPECT_TRUE(Requests(".bundle").empty());
    // The flags stored by the first run hold back the five "preload_first" events, and with
    // nothing new to store there is no preference record either.
    EXPECT_THAT(second.Tracks(), ElementsAre("preload/1_初始化游戏", "preload/2_检查APP", "preload/3_开始更新",
                                             "preload/4_完成更新", "preload/5_完成初始化"));
    EXPECT_TRUE(second.Records("pref").empty());
}

TEST_F(LauncherEndToEnd, MobileDataAsksBeforeDownloading)
{
    Publish();
    int64_t totalBytes = 0;
    // Adds up the bundles on disk and formats the sum with the launcher's own function, so the
    // expected prompt stays right when the size of the test module changes.
    for (const auto& entry : fs::directory_iterator(Content() / "pkg")) {
        if (entry.path().extension() == ".bundle") totalBytes += static_cast<int64_t>(entry.file_size());
    }
    const std::string prompt = "show 发现新内容 | 前方发现" +
                               NativeScripts::GameUtils::GetShowUnitByBytes(static_cast<float>(totalBytes)) +
                               "新内容，马上更新吗？\n您当前不在WiFi网络环境。 | 马上更新 | -";

    // Nobody presses: the prompt waits and nothing is downloaded.
    const LauncherRun waiting = Run({"--reachability", "mobile", "--max-frames", "500"});
    // Here the frame cap is the expected end: the dialog waits for an answer that does not come.
    EXPECT_EQ(waiting.exitCode, LauncherApp::kExitFrameCap);
    EXPECT_THAT(waiting.errors, HasSubstr("launcher: stopped at the frame cap (--max-frames 500) before the app quit"));
    EXPECT_THAT(Dialogs(waiting), ElementsAre(prompt));
    EXPECT_THAT(waiting.terminal, HasSubstr("[screen] no answer for this dialog: waiting"));
    // The downloader exists by now, since the prompt needs its total size, but it has not been
    // started.
    EXPECT_TRUE(waiting.Logged("Create downloader for game total count:1"));
    EXPECT_FALSE(waiting.Logged("DownloadPackagesFiles"));
    EXPECT_TRUE(Requests(".bundle").empty());

    // The press continues the run.
    const LauncherRun pressed = Run({"--reachability", "mobile", "--answers", "confirm"});
    ExpectHandedOver(pressed);
    EXPECT_THAT(Dialogs(pressed), ElementsAre(prompt, "answer confirm 马上更新", "hide"));
    EXPECT_TRUE(pressed.Logged("[HotUpdate] DownloadPackagesFiles. Handling Count: 2"));
    // The log was not cleared between the runs. Two bundle requests in all therefore also confirm
    // that the waiting run fetched none and left nothing in the cache.
    EXPECT_EQ(Requests(".bundle").size(), 2u);
}

TEST_F(LauncherEndToEnd, AppTooOldOpensTheStoreAndQuits)
{
    struct Case {
        const char* name;
        Json sdk;
        std::string hostMethod;
        std::string hostArguments;
    };
    const Case cases[] = {
        {"no store URL", {{"ftueEvent", true}}, "launchAppDetail", "[]"},
        {"store URL", {{"ftueEvent", true}, {"android_url", "https://store.example/app"}}, "launchLinkDetail",
         R"([0,"https://store.example/app",null])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_.Root() / "data");
        server_.Stop();
        server_.ResetCounters();
        ContentSetOptions options;
        options.sdk = c.sdk;
        Publish(options);

        const LauncherRun run = Run({"--app-version", "0.9.0", "--answers", "confirm"});
        EXPECT_EQ(run.exitCode, LauncherApp::kExitQuitBeforeHandOver) << run.errors;
        EXPECT_TRUE(run.Logged("appVersion:0.9.0, 远端要求app的最低版本:1.0.0"));
        EXPECT_THAT(Dialogs(run),
                    ElementsAre("show 发现新版本 | 好消息，有新版本上架啦，马上去更新吧。 | 马上更新 | -",
                                "answer confirm 马上更新", "hide"));
        const std::vector<Json> store = run.Records("host");
        const auto call = std::find_if(store.begin(), store.end(),
                                       [&](const Json& record) { return record.value("method", "") == c.hostMethod; });
        ASSERT_NE(call, store.end());
        EXPECT_EQ(call->value("args", ""), c.hostArguments);
        EXPECT_EQ(run.Records("quit").size(), 1u);
        EXPECT_FALSE(run.Logged("STATE_CHECK_UPDATE"));
        EXPECT_EQ(PackageRequests(), 0u);
    }
}

TEST_F(LauncherEndToEnd, ServerStateFetchFailureRetriesWhenPressed)
{
    Publish();
    // Five failures use up all attempts of the first fetch. The sixth request, made after the
    // press, is the first to succeed, so six fetches are expected.
    server_.SetFault("serverstate.json", Fault::ServerError, 5);
    const LauncherRun run = Run({"--answers", "confirm"});
    ExpectHandedOver(run);

    const std::vector<std::string> fetches = Requests("serverstate.json");
    ASSERT_EQ(fetches.size(), 6u);
    EXPECT_EQ(std::count(fetches.begin(), fetches.end(), fetches[0]), 5);  // the same URL for every attempt
    EXPECT_NE(fetches[5], fetches[0]);                                     // a new cache buster for the retry
    EXPECT_EQ(run.LogCount("W HttpGet exception. url=" + server_.BaseUrl() + fetches[0] + ", msg="), 5u);
    EXPECT_TRUE(run.Logged("E 获取更新维护状态配置文失败: result=ProtocolError,code=500,msg="));
    EXPECT_THAT(Dialogs(run), ElementsAre("show 连接错误 | 无法连接服务器，请检查您的网络连接后再次尝试 | 重试 | 退出游戏",
                                          "answer confirm 重试", "hide"));
    // The state's own line appears once and the fetch line twice: the press repeats the fetch
    // within the same state. That is also why the number of state switches stays at nine, as in a
    // run without faults.
    EXPECT_EQ(run.LogCount("[Launch] Require Server state: "), 1u);
    EXPECT_EQ(run.LogCount("获取更新维护状态配置文件: "), 2u);
    EXPECT_EQ(run.LogCount("I ===========SwitchState : "), 9u);
}

TEST_F(LauncherEndToEnd, UpdateInfoServedAsAWebPageCountsAsAFailedFetch)
{
    Publish();
    // One fault is enough here. The page arrives with status 200, so HttpGet sees a success and
    // does not repeat the request; it is the content that gets refused. The second request comes
    // from the press.
    server_.SetFault("updateinfo.json", Fault::HtmlPage, 1);
    const LauncherRun run = Run({"--answers", "confirm"});
    ExpectHandedOver(run);

    EXPECT_EQ(Requests("updateinfo.json").size(), 2u);
    EXPECT_EQ(run.LogCount("HttpGet exception."), 0u);
    EXPECT_TRUE(run.Logged("E 获取更新信息配置文失败: result=Success,code=200,msg="));
    EXPECT_THAT(Dialogs(run), ElementsAre("show 连接错误 | 无法连接服务器，请检查您的网络连接后再次尝试 | 重试 | 退出游戏",
                                          "answer confirm 重试", "hide"));
    // As with the server state, the retry repeats the fetch without entering the state again.
    EXPECT_EQ(run.LogCount("[Launch] Require Update info: "), 1u);
    EXPECT_EQ(run.Tracks(), kFirstStartTracks);  // funnel 1 only once the update information was read
}

TEST_F(LauncherEndToEnd, FailedHotUpdateRetriesWhenPressed)
{
    Publish();
    // The name is known only after Publish has built the bundle.
    const std::string bundle = GameBundle();
    server_.SetFault(bundle, Fault::NotFound, 4);  // every attempt of the first run: 1 + 3 retries
    const LauncherRun run = Run({"--answers", "confirm"});
    ExpectHandedOver(run);

    EXPECT_TRUE(run.Logged("E Download error : game - " + bundle + " - "));
    EXPECT_TRUE(run.Logged("W Failed to hot update in DownloadPackagesFiles: "));
    EXPECT_THAT(Dialogs(run), ElementsAre("show 提示 | 获取文件失败，请检查您的网络后再次尝试。 | 重试 | 退出游戏",
                                          "answer confirm 重试", "hide"));
    // Unlike a failed configuration fetch, this retry goes back to STATE_CHECK_UPDATE and sets the
    // packages up again, so both lines appear twice.
    EXPECT_EQ(run.LogCount("I ===========SwitchState : STATE_CHECK_UPDATE"), 2u);
    EXPECT_EQ(run.LogCount("I [HotUpdate] InitializePackages"), 2u);
    // Four failed attempts before the dialog and one successful download after the press.
    EXPECT_EQ(Requests(bundle).size(), 5u);
    const std::vector<std::string> tracks = run.Tracks();
    // Going through the state again repeats the "preload" event of step 3, while its once-only
    // twin stays at one. Step 4 is reached by the second attempt alone.
    EXPECT_EQ(std::count(tracks.begin(), tracks.end(), "preload/3_开始更新"), 2);
    EXPECT_EQ(std::count(tracks.begin(), tracks.end(), "preload_first/3_开始更新_首次"), 1);
    EXPECT_EQ(std::count(tracks.begin(), tracks.end(), "preload/4_完成更新"), 1);
}

// Offline play: the packages come from the built-in resources; the content
// server is asked only for the two start-up files.
TEST_F(LauncherEndToEnd, OfflineContentSetRunsFromTheBuiltInPackages)
{
    ContentSetOptions options;
    options.playMode = Engine::Assets::EPlayMode::Offline;
    Publish(options);
    const LauncherRun run = Run();
    ExpectHandedOver(run);
    EXPECT_EQ(PackageRequests(), 0u);
}

TEST_F(LauncherEndToEnd, CodePackageWithoutItsTaggedAssetShowsTheRetryDialog)
{
    ContentSetOptions options;
    options.tagCode = false;
    Publish(options);
    const LauncherRun run = Run({"--answers", "cancel"});
    EXPECT_EQ(run.exitCode, LauncherApp::kExitQuitBeforeHandOver) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr("launcher: the app quit before the hand-over to the game"));

    EXPECT_TRUE(run.Logged("E HotUpdateDllsLoader Get Dll asset location failed! Please ensure the DLL assets "
                           "contain the '.dll.bytes' tag"));
    EXPECT_TRUE(run.Logged("E Failed to load game dlls"));
    EXPECT_FALSE(run.Logged("Done hot update"));
    EXPECT_FALSE(run.Logged("Failed to hot update in"));
    EXPECT_THAT(Dialogs(run), ElementsAre("show 提示 | 获取文件失败，请检查您的网络后再次尝试。 | 重试 | 退出游戏",
                                          "answer cancel 退出游戏", "hide"));
    EXPECT_EQ(run.Records("quit").size(), 1u);
    EXPECT_FALSE(run.Logged("[GameApp]"));
    const std::vector<std::string> tracks = run.Tracks();
    EXPECT_EQ(std::count(tracks.begin(), tracks.end(), "preload/4_完成更新"), 0);
}

TEST_F(LauncherEndToEnd, NoEntryComponentLeavesTheLauncherWaitingUntilTheFrameCap)
{
    ContentSetOptions options;
    // A module that loads but has no entry component: the launcher does all its work, yet nothing
    // takes over and asks to quit.
    options.moduleFile = APP_NO_ENTRY_MODULE_PATH;
    Publish(options);
    const LauncherRun run = Run({"--max-frames", "600"});

    EXPECT_EQ(run.exitCode, LauncherApp::kExitFrameCap);
    EXPECT_THAT(run.errors, HasSubstr("launcher: stopped at the frame cap (--max-frames 600) before the app quit"));
    EXPECT_TRUE(run.Logged("Done hot update"));
    EXPECT_TRUE(run.Logged("[Launch] Game Start: "));
    EXPECT_FALSE(run.Logged("[GameApp]"));
    // All ten events are present, so the complete funnel says that the launcher finished, not that
    // the game started.
    EXPECT_THAT(run.Tracks(), ElementsAreArray(kFirstStartTracks));
    // The last step text stays on the screen while the launcher waits.
    EXPECT_EQ(LabelTexts(run, "ProcessTxt").back(), "(S013)");
    EXPECT_THAT(LabelTexts(run, "DelayTipTxt"), ElementsAre("正在初始化游戏..."));
    EXPECT_TRUE(run.Records("quit").empty());
}

TEST_F(LauncherEndToEnd, ServeContentPointsTheBuiltInConfigurationAtItsOwnServer)
{
    Publish();
    // The built-in remote_config still names this stopped server, so the run can succeed only if
    // the launcher points its resources at the server it starts itself. That server must also
    // replace the placeholder in updateinfo.json.
    server_.Stop();
    const LauncherRun run = Run({"--serve-content", Content().string()});
    ExpectHandedOver(run);
    // The check stops before the port number, which the test does not know in advance.
    EXPECT_TRUE(run.Logged("I [App] Serving " + Content().string() + " at http://127.0.0.1:"));
    EXPECT_EQ(run.Tracks(), kFirstStartTracks);
}

}  // namespace
}  // namespace AppTests
