// The crash-reporter stand-in: options configurations run once at Init, scope
// tags with last-value-wins, and the "crash" trace records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/crash/crash_reporter.h"
#include "platform/engine/player_options.h"
#include "platform/engine/testing/test_player.h"

namespace {

using namespace Engine::Crash;
using testing::ElementsAre;
using testing::Pair;

// Counts its calls and sets the environment it was built with.
class CountingConfiguration : public OptionsConfiguration {
public:
    explicit CountingConfiguration(std::string environment) : environment_(std::move(environment)) {}
    void Configure(Options& options) override
    {
        ++calls;
        // Must be read before the next line overwrites it: this is how a test sees what the
        // previous configuration left behind.
        seenEnvironment = options.environment;
        options.environment = environment_;
    }
    int calls = 0;
    std::string seenEnvironment;

private:
    std::string environment_;
};

// Gives the player a known version, which the Init test expects back as the release.
Engine::PlayerOptions AppVersion()
{
    Engine::PlayerOptions options;
    options.appVersion = "1.2.0";
    return options;
}

class CrashReporterTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one gets its own player.
    Engine::TestPlayer player{AppVersion()};
};

TEST_F(CrashReporterTest, ConfigurationsRunOnceInRegistrationOrderAtInit)
{
    auto first = std::make_shared<CountingConfiguration>("staging");
    auto second = std::make_shared<CountingConfiguration>("qa");
    CrashReporter::AddOptionsConfiguration(first);
    CrashReporter::AddOptionsConfiguration(second);
    // Registering alone neither initialises the reporter nor runs a configuration.
    EXPECT_FALSE(CrashReporter::IsInitialized());
    EXPECT_EQ(first->calls, 0);

    Engine::TraceCapture trace;
    CrashReporter::Init();
    // The log capture starts between the two Init calls, so the one warning it counts comes from
    // the second. The trace capture starts before both and still ends up with a single record.
    Engine::LogCapture log;
    CrashReporter::Init();

    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    // The environment passes along the chain: first sees production and sets staging, second sees
    // staging and sets qa, which is what remains in the options.
    EXPECT_EQ(first->seenEnvironment, "production");
    EXPECT_EQ(second->seenEnvironment, "staging");
    ASSERT_TRUE(CrashReporter::CurrentOptions());
    EXPECT_EQ(CrashReporter::CurrentOptions()->environment, "qa");
    EXPECT_EQ(CrashReporter::CurrentOptions()->release, "1.2.0");
    EXPECT_THAT(trace.Lines(),
                ElementsAre(R"({"kind":"crash","call":"Init","release":"1.2.0","environment":"qa"})"));
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "already initialised"), 1);
}

TEST_F(CrashReporterTest, ScopeTagsKeepTheirPlaceAndTheLastValueWins)
{
    Engine::TraceCapture trace;
    // No Init comes before this, so tags are accepted before the reporter is initialised.
    CrashReporter::ConfigureScope([](Scope& scope) {
        scope.SetTag("udid", "device-7");
        scope.SetTag("appVersion", "1.2.0");
    });
    CrashReporter::ConfigureScope([](Scope& scope) { scope.SetTag("udid", "device-8"); });
    CrashReporter::ConfigureScope({});  // no callback: nothing happens

    EXPECT_EQ(CrashReporter::Tag("udid"), "device-8");
    EXPECT_EQ(CrashReporter::Tag("patchVersion"), std::nullopt);
    // Setting udid again replaces its value in place, so it stays ahead of appVersion. The trace
    // logs calls rather than state, hence three records for two tags.
    EXPECT_THAT(CrashReporter::Tags(), ElementsAre(Pair("udid", "device-8"), Pair("appVersion", "1.2.0")));
    EXPECT_THAT(trace.Lines(), ElementsAre(R"({"kind":"crash","call":"SetTag","key":"udid","value":"device-7"})",
                                           R"({"kind":"crash","call":"SetTag","key":"appVersion","value":"1.2.0"})",
                                           R"({"kind":"crash","call":"SetTag","key":"udid","value":"device-8"})"));
}

// Uses a plain TEST because it needs two players in a row, and the fixture would keep one alive
// throughout.
TEST(CrashReporterResetTest, TheTestResetForgetsTagsOptionsAndConfigurations)
{
    // Held outside the inner block, so the call count can still be read after the first player is
    // gone.
    auto configuration = std::make_shared<CountingConfiguration>("qa");
    {
        Engine::TestPlayer player;
        CrashReporter::AddOptionsConfiguration(configuration);
        CrashReporter::Init();
        CrashReporter::ConfigureScope([](Scope& scope) { scope.SetTag("sdkName", "debug"); });
    }
    // The first player was destroyed at the end of the block, and this one must start with none of
    // its crash state.
    Engine::TestPlayer player;
    EXPECT_FALSE(CrashReporter::IsInitialized());
    EXPECT_TRUE(CrashReporter::Tags().empty());
    CrashReporter::Init();
    // The count stays at 1 from the first Init. A configuration that survived the reset would have
    // run again and made it 2.
    EXPECT_EQ(configuration->calls, 1);
}

}  // namespace
