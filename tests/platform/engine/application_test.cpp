// Application, device and screen facts from the harness options.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/trace.h"
#include "platform/engine/application.h"
#include "platform/engine/player_options.h"
#include "platform/engine/screen.h"
#include "platform/engine/testing/test_player.h"

namespace EngineTests {
namespace {

using Engine::Application;
using Engine::NetworkReachability;
using Engine::Screen;
using Engine::SystemLanguage;

class ApplicationTest : public ::testing::Test {
protected:
    // Static and given the folder as an argument, because it is called while the fixture's members
    // are still being initialised.
    static Engine::PlayerOptions Options(const std::filesystem::path& dataFolder)
    {
        Engine::PlayerOptions options;
        options.builtinFolder = "/opt/app/resources";
        options.dataFolder = dataFolder.string();
        options.appVersion = "2.3.1";
        options.reachability = NetworkReachability::ReachableViaCarrierDataNetwork;
        options.language = SystemLanguage::English;
        options.hostDeviceId = "device-42";
        options.dialogAnswers = {"confirm", "cancel"};
        options.screenWidth = 720;
        options.screenHeight = 1280;
        return options;
    }

    // Must stay declared before player: members are initialised in declaration order, and player's
    // initialiser reads this path. The process id keeps runs at the same time apart.
    std::filesystem::path dataFolder =
        std::filesystem::temp_directory_path() / ("engine-app-test-" + std::to_string(::getpid()));
    Engine::TestPlayer player{Options(dataFolder)};

    // The body of a destructor runs before the members are destroyed, so the folder is deleted
    // while player still exists. A folder that was never created is not an error for remove_all.
    ~ApplicationTest() override { std::filesystem::remove_all(dataFolder); }
};

TEST_F(ApplicationTest, FactsComeFromTheHarnessOptions)
{
    EXPECT_EQ(Application::Version(), "2.3.1");
    EXPECT_EQ(Application::Platform(), "Android");
    EXPECT_FALSE(Application::OperatingSystem().empty());
    EXPECT_FALSE(Application::DeviceModel().empty());
    EXPECT_EQ(Application::Language(), SystemLanguage::English);
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Application::PersistentDataPath(), dataFolder.string());
    EXPECT_EQ(Application::BuiltinResourcesPath(), "/opt/app/resources");
    EXPECT_EQ(Application::HarnessOptions().hostDeviceId, "device-42");
    EXPECT_EQ(Application::HarnessOptions().dialogAnswers.size(), 2u);
    EXPECT_TRUE(Application::IsPlaying());

    // With an argument the same name acts as the setter, and the new value replaces the one from
    // the options.
    Application::InternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::NotReachable);
}

TEST_F(ApplicationTest, TheCacheRootIsCreatedForTheOwnerOnly)
{
    ::umask(022);
    // Asking for the path is enough to have the folder created; the stat below finds it with no
    // further call.
    const std::string cache = Application::CachePath();
    EXPECT_EQ(cache, (dataFolder / "cache").string());
    struct stat info {};
    ASSERT_EQ(::stat(cache.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Under the umask of 022 a folder requested with mode 0777 would come out as 0755, so 0700
    // shows that the narrower mode was asked for. The mask 0777 removes the file type bits from
    // st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ApplicationTest, LanguageNamesAreFixedWithAnUnknownFallback)
{
    EXPECT_EQ(Engine::EnumName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
    EXPECT_EQ(Engine::EnumName(SystemLanguage::English), "English");
    EXPECT_EQ(Engine::SystemLanguageFromName("ChineseTraditional"), SystemLanguage::ChineseTraditional);
    EXPECT_EQ(Engine::SystemLanguageFromName("Klingon"), SystemLanguage::Unknown);
    // A value without a name falls back to its decimal text, whereas an unknown name, as above,
    // maps to Unknown.
    EXPECT_EQ(Engine::EnumName(static_cast<SystemLanguage>(99)), "99");
}

TEST_F(ApplicationTest, ReachabilityNamesOfTheHarness)
{
    EXPECT_EQ(Engine::ParseReachability("wifi"), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Engine::ParseReachability("mobile"), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Engine::ParseReachability("none"), NetworkReachability::NotReachable);
    // An unknown word gives nullopt and not NotReachable, so a caller can tell a mistyped option
    // from "none".
    EXPECT_EQ(Engine::ParseReachability("lte"), std::nullopt);
}

TEST_F(ApplicationTest, ScreenSafeAreaDisplaysAndSleep)
{
    EXPECT_EQ(Screen::Width(), 720);
    EXPECT_EQ(Screen::Height(), 1280);
    EXPECT_EQ(Screen::SafeArea(), Engine::Rect(0.0f, 0.0f, 720.0f, 1280.0f));
    // Before any list is set there is one display, as wide as the screen.
    ASSERT_EQ(Screen::Displays().size(), 1u);
    EXPECT_EQ(Screen::Displays()[0].renderingWidth, 720);

    Screen::Width(1080);
    Screen::Height(2400);
    EXPECT_EQ(Screen::SafeArea(), Engine::Rect(0.0f, 0.0f, 1080.0f, 2400.0f));  // follows until set
    Screen::SafeArea(Engine::Rect(0.0f, 0.0f, 1080.0f, 2280.0f));
    Screen::Width(2400);
    // Once set, the safe area stops tracking the size: the width is now 2400, but the area keeps
    // its 1080.
    EXPECT_EQ(Screen::SafeArea(), Engine::Rect(0.0f, 0.0f, 1080.0f, 2280.0f));
    Screen::Displays({{1920, 1080}, {1280, 720}});
    EXPECT_EQ(Screen::Displays()[1].renderingHeight, 720);

    // Starts only here, so the size and display changes above cannot add to the expected list.
    Engine::TraceCapture trace;
    Screen::SleepTimeout(Screen::NeverSleep);
    EXPECT_EQ(Screen::SleepTimeout(), -1);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{R"({"kind":"screen","call":"SleepTimeout","value":-1})"});
    // Resets in the middle of the test, with player still alive. The sleep timeout goes back to 0,
    // and the version falls back from 2.3.1 to the default of PlayerOptions.
    Engine::ResetEngineForTests();
    EXPECT_EQ(Screen::SleepTimeout(), 0);
    EXPECT_EQ(Application::Version(), Engine::PlayerOptions{}.appVersion);
}

// The first quit sets the exit code; every request is traced.
TEST_F(ApplicationTest, QuitKeepsTheFirstExitCodeAndTracesEachRequest)
{
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_EQ(Application::ExitCode(), 0);
    Engine::TraceCapture trace;
    // Quit records the request and returns, which is why the test can go on to call it again.
    Application::Quit(3);
    // Without an argument the code is 0. It appears in the trace but must not replace the 3
    // already stored.
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(Application::ExitCode(), 3);
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{R"({"kind":"quit","exitCode":3})",
                                                       R"({"kind":"quit","exitCode":0})"}));
    // The request and its code are shared state behind static calls, so a reset has to clear both,
    // or the 3 would carry over.
    Engine::ResetEngineForTests();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_EQ(Application::ExitCode(), 0);
}

}  // namespace
}  // namespace EngineTests
