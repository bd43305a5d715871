#pragma once
// Application and device facts: app version, platform, OS text, device
// model, system language, network reachability, folders, the is-playing
// flag and quitting.
//
// The facts come from the harness's PlayerOptions (Configure) and keep
// their values until configured again; a few can be changed at run time
// (reachability, playing, target frame rate) to play through situations.
//
// Threading: main thread only, except InternetReachability and
// IsQuitRequested, which any thread may read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/enum_name.h"

namespace Engine {

struct PlayerOptions;

// The device's language. The names are fixed (they key translated texts);
// Unknown is the fallback for anything else.
enum class SystemLanguage : int32_t {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

// The language of that enumerator name ("English"); Unknown for any other text.
SystemLanguage SystemLanguageFromName(std::string_view name);

enum class NetworkReachability : int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,  // mobile data
    ReachableViaLocalAreaNetwork = 2,    // wifi or cable
};

// The harness's short names: "wifi", "mobile" or "none"; nullopt otherwise.
std::optional<NetworkReachability> ParseReachability(std::string_view text);

class Application {
public:
    // Harness only: takes the facts from the options (and the screen's).
    static void Configure(const PlayerOptions& options);
    // The options last configured, for the platform stand-ins that answer
    // for the host (device id, dialog answers). System code does not read them.
    static const PlayerOptions& HarnessOptions();

    static const std::string& Version();
    // Always "Android".
    static std::string_view Platform();
    static const std::string& OperatingSystem();
    static const std::string& DeviceModel();
    static SystemLanguage Language();

    static NetworkReachability InternetReachability();
    static void InternetReachability(NetworkReachability reachability);

    // The writable data folder.
    static const std::string& PersistentDataPath();
    // The writable cache root, "<data folder>/cache", created with mode 0700
    // (owner only) when first asked for; failure to create it is logged.
    static std::string CachePath();
    // The read-only built-in resources folder.
    static const std::string& BuiltinResourcesPath();
    // The project's asset folder, whose parent is the project folder that
    // edit-time tools work in (temporary bake output lives there).
    static const std::string& DataPath();

    // True while the player runs the game (not in edit mode): deferred
    // destroys and survive-scene-load marks need it.
    static bool IsPlaying();
    static void IsPlaying(bool playing);

    // Ends RunUntilQuit after the current frame. The exit code is the
    // process's result for the harness (0: a normal end); the first request
    // sets it, later ones keep it. Each call writes a "quit" trace record.
    static void Quit(int32_t exitCode = 0);
    static bool IsQuitRequested();
    // The exit code of the first Quit; 0 while none was requested.
    static int32_t ExitCode();

    static int32_t TargetFrameRate();
    static void TargetFrameRate(int32_t framesPerSecond);

    // Test-only: back to the default options, not playing, no quit.
    static void ResetForTests();
};

}  // namespace Engine

ENGINE_ENUM_NAMES(Engine::NetworkReachability,
                  {Engine::NetworkReachability::NotReachable, "NotReachable"},
                  {Engine::NetworkReachability::ReachableViaCarrierDataNetwork, "ReachableViaCarrierDataNetwork"},
                  {Engine::NetworkReachability::ReachableViaLocalAreaNetwork, "ReachableViaLocalAreaNetwork"})

ENGINE_ENUM_NAMES(Engine::SystemLanguage,
                  {Engine::SystemLanguage::Afrikaans, "Afrikaans"}, {Engine::SystemLanguage::Arabic, "Arabic"},
                  {Engine::SystemLanguage::Basque, "Basque"}, {Engine::SystemLanguage::Belarusian, "Belarusian"},
                  {Engine::SystemLanguage::Bulgarian, "Bulgarian"}, {Engine::SystemLanguage::Catalan, "Catalan"},
                  {Engine::SystemLanguage::Chinese, "Chinese"}, {Engine::SystemLanguage::Czech, "Czech"},
                  {Engine::SystemLanguage::Danish, "Danish"}, {Engine::SystemLanguage::Dutch, "Dutch"},
                  {Engine::SystemLanguage::English, "English"}, {Engine::SystemLanguage::Estonian, "Estonian"},
                  {Engine::SystemLanguage::Faroese, "Faroese"}, {Engine::SystemLanguage::Finnish, "Finnish"},
                  {Engine::SystemLanguage::French, "French"}, {Engine::SystemLanguage::German, "German"},
                  {Engine::SystemLanguage::Greek, "Greek"}, {Engine::SystemLanguage::Hebrew, "Hebrew"},
                  {Engine::SystemLanguage::Hungarian, "Hungarian"}, {Engine::SystemLanguage::Icelandic, "Icelandic"},
                  {Engine::SystemLanguage::Indonesian, "Indonesian"}, {Engine::SystemLanguage::Italian, "Italian"},
                  {Engine::SystemLanguage::Japanese, "Japanese"}, {Engine::SystemLanguage::Korean, "Korean"},
                  {Engine::SystemLanguage::Latvian, "Latvian"}, {Engine::SystemLanguage::Lithuanian, "Lithuanian"},
                  {Engine::SystemLanguage::Norwegian, "Norwegian"}, {Engine::SystemLanguage::Polish, "Polish"},
                  {Engine::SystemLanguage::Portuguese, "Portuguese"}, {Engine::SystemLanguage::Romanian, "Romanian"},
                  {Engine::SystemLanguage::Russian, "Russian"},
                  {Engine::SystemLanguage::SerboCroatian, "SerboCroatian"},
                  {Engine::SystemLanguage::Slovak, "Slovak"}, {Engine::SystemLanguage::Slovenian, "Slovenian"},
                  {Engine::SystemLanguage::Spanish, "Spanish"}, {Engine::SystemLanguage::Swedish, "Swedish"},
                  {Engine::SystemLanguage::Thai, "Thai"}, {Engine::SystemLanguage::Turkish, "Turkish"},
                  {Engine::SystemLanguage::Ukrainian, "Ukrainian"}, {Engine::SystemLanguage::Vietnamese, "Vietnamese"},
                  {Engine::SystemLanguage::ChineseSimplified, "ChineseSimplified"},
                  {Engine::SystemLanguage::ChineseTraditional, "ChineseTraditional"},
                  {Engine::SystemLanguage::Unknown, "Unknown"})
