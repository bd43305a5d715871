/*
 * Turns the launcher's command line into LauncherOptions, or into the message of the first error
 * found. ParseLauncherOptions sets the app's own defaults, then walks the arguments once: flags
 * are handled directly, and options with a value are looked up in a table of setters that check
 * the text and store it. The small parsers above it return nullopt for text that does not fit, and
 * the setters turn that into a message naming the option.
 */
#include "app/launcher_options.h"

#include <charconv>
#include <functional>
#include <map>

#include "platform/core/enum_name.h"

namespace LauncherApp {

namespace {

// Kept by hand: a new option or a changed default or limit has to be entered here as well as in
// ParseLauncherOptions.
constexpr std::string_view kUsage =
    "usage: launcher [options]\n"
    "  --resources DIR        built-in resources (default: the app's own resources)\n"
    "  --data DIR             data folder: preferences and package cache (default: launcher_data)\n"
    "  --app-version TEXT     the app's version (default: 1.0.0)\n"
    "  --reachability KIND    wifi, mobile or none (default: wifi)\n"
    "  --language NAME        system language, e.g. ChineseSimplified, English (default: ChineseSimplified)\n"
    "  --udid TEXT            the host's device id (default: launcher-desktop)\n"
    "  --answers LIST         scripted dialog presses, comma separated: confirm,cancel,...\n"
    "  --interactive          ask for each dialog press on the terminal\n"
    "  --max-frames N         stop after N frames; reaching the cap is a failure (exit code 3)\n"
    "  --frame-rate N         frames per second; 0 runs unpaced (default: 60)\n"
    "  --serve-content DIR    serve DIR on a free loopback port and point remote_config there\n"
    "  --log FILE             also write the log to FILE\n"
    "  --trace FILE           write the platform trace (JSON lines) to FILE\n"
    "  --help                 this text\n"
    "Without --answers or --interactive, dialogs wait for a press that never comes.\n";

std::optional<int64_t> ParseWhole(std::string_view text, int64_t minimum)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x" stops at the x and is refused, as are an empty text, a
    // leading space or plus sign, and a number too large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || value < minimum) return std::nullopt;
    return value;
}

// Matches the enum's own names exactly, so "english" does not find English.
std::optional<Engine::SystemLanguage> LanguageNamed(std::string_view name)
{
    for (const auto& [language, languageName] : Engine::EnumNames<Engine::SystemLanguage>::entries) {
        if (languageName == name) return language;
    }
    return std::nullopt;
}

}  // namespace

std::string_view Usage() { return kUsage; }

// Accepts only the two exact words, without trimming spaces. An empty text, a doubled comma or a
// trailing comma leaves an empty piece and makes the whole list invalid, so a returned list has at
// least one answer.
std::optional<std::vector<std::string>> ParseAnswers(std::string_view text)
{
    std::vector<std::string> answers;
    while (true) {
        const size_t comma = text.find(',');
        // For "confirm,cancel" the comma is at 7, giving "confirm"; 8 characters are removed, and
        // the next round finds no comma and takes "cancel" as the last piece.
        const std::string_view answer = text.substr(0, comma);
        if (answer != "confirm" && answer != "cancel") return std::nullopt;
        answers.emplace_back(answer);
        if (comma == std::string_view::npos) return answers;
        text.remove_prefix(comma + 1);
    }
}

// A repeated option overwrites the earlier value, so the last one counts.
std::variant<LauncherOptions, std::string> ParseLauncherOptions(const std::vector<std::string>& arguments)
{
    LauncherOptions options;
    Engine::PlayerOptions& player = options.player;
    player.builtinFolder = LAUNCHER_APP_RESOURCES_DIR;
    player.dataFolder = "launcher_data";
    player.hostDeviceId = "launcher-desktop";
    bool answersGiven = false;

    // Each option with a value: how it is stored; an error message when it does not fit.
    using Setter = std::function<std::optional<std::string>(const std::string& value)>;
    // The setter refers to the option field itself, not to a copy, so it writes straight into
    // options. The table must therefore not outlive options.
    const auto text = [](std::string& field) {
        return Setter([&field](const std::string& v) {
            field = v;
            return std::optional<std::string>();
        });
    };
    const std::map<std::string, Setter, std::less<>> valued{
        {"--resources", text(player.builtinFolder)},
        {"--data", text(player.dataFolder)},
        {"--app-version", text(player.appVersion)},
        {"--udid", text(player.hostDeviceId)},
        {"--serve-content", text(options.serveContent)},
        {"--log", text(options.logFile)},
        {"--trace", text(options.traceFile)},
        {"--reachability",
         [&](const std::string& v) -> std::optional<std::string> {
             const auto reachability = Engine::ParseReachability(v);
             if (!reachability) return "--reachability is wifi, mobile or none, not \"" + v + "\"";
             player.reachability = *reachability;
             return std::nullopt;
         }},
        {"--language",
         [&](const std::string& v) -> std::optional<std::string> {
             const auto language = LanguageNamed(v);
             if (!language) return "--language needs a system language name (e.g. English), not \"" + v + "\"";
             player.language = *language;
             return std::nullopt;
         }},
        {"--answers",
         [&](const std::string& v) -> std::optional<std::string> {
             const auto answers = ParseAnswers(v);
             if (!answers) return "--answers is a comma-separated list of confirm and cancel, not \"" + v + "\"";
             player.dialogAnswers = *answers;
             answersGiven = true;
             return std::nullopt;
         }},
        {"--max-frames",
         [&](const std::string& v) -> std::optional<std::string> {
             // A minimum of 1 refuses 0 as well as negative numbers.
             const auto frames = ParseWhole(v, 1);
             if (!frames) return "--max-frames needs a whole number of at least 1, not \"" + v + "\"";
             player.frameCap = *frames;
             return std::nullopt;
         }},
        {"--frame-rate",
         [&](const std::string& v) -> std::optional<std::string> {
             const auto rate = ParseWhole(v, 0);
             // 0 and 1000 are accepted, 1001 is not. The upper limit also guarantees that the cast
             // to 32 bits below loses nothing.
             if (!rate || *rate > 1000) return "--frame-rate needs a whole number from 0 to 1000, not \"" + v + "\"";
             player.targetFrameRate = static_cast<int32_t>(*rate);
             return std::nullopt;
         }},
    };

    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help") {
            // Parsing goes on after --help, so a mistake later on the line is still reported as an
            // error.
            options.help = true;
        } else if (argument == "--interactive") {
            options.interactive = true;
        } else if (const auto found = valued.find(argument); found != valued.end()) {
            // Whatever follows is taken as the value, even when it looks like an option: "--log
            // --interactive" logs to a file named "--interactive".
            if (i + 1 >= arguments.size()) return argument + " needs a value";
            // Advancing i here skips the value, so the loop does not read it as an option. A
            // setter returns a message only on failure.
            if (auto error = found->second(arguments[++i])) return *std::move(error);
        } else {
            return "unknown option \"" + argument + "\"";
        }
    }
    // Checked after the loop so that the result does not depend on which of the two came first.
    if (answersGiven && options.interactive) return "--answers and --interactive exclude each other";
    return options;
}

}  // namespace LauncherApp
