// The launcher app's command line.
#include "app/launcher_options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using LauncherApp::LauncherOptions;
using LauncherApp::ParseLauncherOptions;

// Unwraps the variant for tests that expect a successful parse. An error string is reported
// through ADD_FAILURE, which fails the test without ending it, so the caller still gets default
// options and its remaining expectations run.
LauncherOptions Parsed(const std::vector<std::string>& arguments)
{
    auto parsed = ParseLauncherOptions(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
    // The alternative is checked first because std::get throws std::bad_variant_access when the
    // variant holds the error string.
    return std::get_if<LauncherOptions>(&parsed) ? std::get<LauncherOptions>(parsed) : LauncherOptions{};
}

TEST(LauncherOptions, DefaultsPointAtTheAppsOwnResources)
{
    const LauncherOptions options = Parsed({});
    EXPECT_EQ(options.player.builtinFolder, LAUNCHER_APP_RESOURCES_DIR);
    EXPECT_EQ(options.player.dataFolder, "launcher_data");
    EXPECT_EQ(options.player.reachability, Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(options.player.language, Engine::SystemLanguage::ChineseSimplified);
    EXPECT_EQ(options.player.hostDeviceId, "launcher-desktop");
    EXPECT_EQ(options.player.targetFrameRate, 60);
    EXPECT_EQ(options.player.frameCap, 0);
    EXPECT_TRUE(options.player.dialogAnswers.empty());
    EXPECT_FALSE(options.interactive);
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(options.serveContent.empty());
}

TEST(LauncherOptions, EveryOptionReachesItsFact)
{
    // The values differ from the defaults checked above, for example 500 against a frame cap of 0,
    // so an option that was parsed but not stored would show up here.
    const LauncherOptions options = Parsed(
        {"--resources", "/r", "--data", "/d", "--app-version", "1.4.9", "--reachability", "mobile", "--language",
         "English", "--udid", "device-7", "--answers", "confirm,cancel,confirm", "--max-frames", "500",
         "--frame-rate", "0", "--serve-content", "/c", "--log", "/l.log", "--trace", "/t.jsonl", "--help"});
    EXPECT_EQ(options.player.builtinFolder, "/r");
    EXPECT_EQ(options.player.dataFolder, "/d");
    EXPECT_EQ(options.player.appVersion, "1.4.9");
    EXPECT_EQ(options.player.reachability, Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(options.player.language, Engine::SystemLanguage::English);
    EXPECT_EQ(options.player.hostDeviceId, "device-7");
    // The list is split at the commas with order and repeats kept: the second "confirm" stays a
    // separate answer.
    EXPECT_EQ(options.player.dialogAnswers, (std::vector<std::string>{"confirm", "cancel", "confirm"}));
    EXPECT_EQ(options.player.frameCap, 500);
    // Zero is the lowest frame rate accepted and must replace the default of 60, not count as "not
    // given".
    EXPECT_EQ(options.player.targetFrameRate, 0);
    EXPECT_EQ(options.serveContent, "/c");
    EXPECT_EQ(options.logFile, "/l.log");
    EXPECT_EQ(options.traceFile, "/t.jsonl");
    EXPECT_TRUE(options.help);
    // This needs a command line of its own, since --interactive is refused next to --answers.
    EXPECT_TRUE(Parsed({"--interactive"}).interactive);
}

TEST(LauncherOptions, BadCommandLinesSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The numeric cases sit at the edges: "0" is one below the smallest frame cap, "-1" one below
    // the smallest frame rate, and "12x" would pass as 12 if trailing characters were ignored. An
    // empty item, as in "confirm,,cancel", is an error and is not skipped. Each message quotes the
    // rejected text whole.
    const Case cases[] = {
        {{"--reachability", "lte"}, "--reachability is wifi, mobile or none, not \"lte\""},
        {{"--language", "Klingon"}, "--language needs a system language name (e.g. English), not \"Klingon\""},
        {{"--answers", "confirm,,cancel"},
         "--answers is a comma-separated list of confirm and cancel, not \"confirm,,cancel\""},
        {{"--answers", "yes"}, "--answers is a comma-separated list of confirm and cancel, not \"yes\""},
        {{"--max-frames", "0"}, "--max-frames needs a whole number of at least 1, not \"0\""},
        {{"--max-frames", "12x"}, "--max-frames needs a whole number of at least 1, not \"12x\""},
        {{"--frame-rate", "-1"}, "--frame-rate needs a whole number from 0 to 1000, not \"-1\""},
        {{"--data"}, "--data needs a value"},
        {{"--verbose"}, "unknown option \"--verbose\""},
        {{"--answers", "confirm", "--interactive"}, "--answers and --interactive exclude each other"},
    };
    for (const Case& c : cases) {
        // Calling front() is valid because every case has at least one argument. Cases that share
        // an option share this trace text too, so the message tells them apart.
        SCOPED_TRACE(c.arguments.front());
        auto parsed = ParseLauncherOptions(c.arguments);
        // ASSERT leaves the test here if the parse succeeded, because the std::get below would
        // throw on a variant that holds options.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.message);
    }
}

}  // namespace
