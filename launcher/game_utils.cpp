/*
 * Answers the launcher's small questions mostly by forwarding them: device facts to
 * Engine::Application or, through the Java bridge, to Android classes and the current activity,
 * and feature switches to UpdateInfoConfig and RemoteConfig on each call. Function-local statics
 * hold the shared mutable state: the serializer settings, the project path and the installed SDK
 * query. The first two fill on first use and stay; the query is replaced by SetSdkFuncSupportQuery
 * and emptied by the test reset. The Dump overloads recurse through DumpNested, and CloseDump ends
 * each level.
 */
#include "launcher/game_utils.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "launcher/remote_config.h"
#include "launcher/update_info_config.h"
#include "platform/core/log.h"
#include "platform/core/stack_trace.h"
#include "platform/core/text_format.h"
#include "platform/engine/application.h"
#include "platform/engine/test_reset.h"
#include "platform/host/java_bridge.h"

namespace NativeScripts {
namespace {

using Engine::Host::JavaBridge;
using Engine::Host::JavaObjectRef;
using Engine::Host::JavaString;

// JNI method descriptors: they must match the Java method's declared arguments and return type, or
// the lookup by name and signature fails.
constexpr std::string_view kStringResult = "()Ljava/lang/String;";
constexpr std::string_view kVoidNoArguments = "()V";

const std::array<std::string, 3>& Units()
{
    static const std::array<std::string, 3> units = {"B", "KB", "MB"};
    return units;
}

// Holds at most two entries, one for each value of includePrivate.
std::map<bool, std::shared_ptr<const GameUtils::JsonSerializerSettings>>& SettingsCache()
{
    static std::map<bool, std::shared_ptr<const GameUtils::JsonSerializerSettings>> cache;
    return cache;
}

// An empty text means that the path has not been worked out yet; ProjectPath fills it.
std::string& CachedProjectPath()
{
    static std::string m_ProjectPath;
    return m_ProjectPath;
}

GameUtils::SdkFuncSupportQuery& SdkFuncSupport()
{
    static GameUtils::SdkFuncSupportQuery query;
    return query;
}

// The installed SDK-support query belongs to a bridge object that the test
// reset destroys; the caches are process-lifetime by design.
const bool kTestResetRegistered =
    (Engine::RegisterTestReset("GameUtils", [] { SdkFuncSupport() = nullptr; }), true);

// One indent of Dump: the format "{0,-4}" of an empty text.
std::string Indents(int32_t count)
{
    // Left-aligning an empty text in four columns gives four spaces, so a count of 2 yields eight.
    // A count of zero or less yields an empty text.
    std::string text;
    for (int32_t i = 0; i < count; ++i) text += Engine::Format("{0,-4}", "");
    return text;
}

// A null element gives an empty text, so in a list its line is just the indent and a comma.
std::string ElementText(const DumpValue& element)
{
    return std::visit(
        [](const auto& value) -> std::string {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::monostate>) return {};
            else if constexpr (std::is_same_v<V, bool>) return Engine::FormatBool(value);
            else if constexpr (std::is_same_v<V, int64_t>) return std::to_string(value);
            else if constexpr (std::is_same_v<V, double>) return Engine::FormatDouble(value);
            else if constexpr (std::is_same_v<V, std::string>) return value;
            else return {};  // collections are dumped, never written as elements
        },
        element.value);
}

// The dump of a nested list or dictionary, or nullopt for a plain value.
std::optional<std::string> DumpNested(const DumpValue& value, int32_t deep)
{
    if (const auto* list = std::get_if<DumpList>(&value.value)) return GameUtils::Dump(*list, deep, false);
    if (const auto* dictionary = std::get_if<DumpDictionary>(&value.value)) {
        return GameUtils::Dump(*dictionary, deep, false);
    }
    return std::nullopt;
}

// Ends one level of a dump. A nested level gets a comma after its bracket because it is an element
// of its parent; the outermost gets only a line break. A list of 1 and 2 at depth 0 becomes "[", "
// 1,", "    2,", "]" on four lines, so the last element keeps its comma and the result is not
// JSON. Only depth 0 can log, which gives one log entry for the whole tree.
std::string CloseDump(std::string text, int32_t deep, char closing, bool isLog)
{
    text += Indents(deep);
    text += closing;
    text += deep > 0 ? ",\n" : "\n";
    if (deep == 0 && isLog) Engine::Log::Info(text);
    return text;
}

std::string TrimStart(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

// The returned reference stays valid for the life of the process: entries are never erased, and
// adding the second one does not move the first in a std::map.
const GameUtils::JsonSerializerSettings& GameUtils::GetSerializerSetting(bool includePrivate)
{
    auto& cache = SettingsCache();
    auto found = cache.find(includePrivate);
    if (found == cache.end()) {
        auto settings = std::make_shared<JsonSerializerSettings>();
        settings->ContractResolver = std::make_shared<const JsonContractResolver>(includePrivate);
        found = cache.emplace(includePrivate, std::move(settings)).first;
    }
    return *found->second;
}

// Each join drops the slash that ends the previous part and adds one only if the next part does
// not start with it. The parts "a\", "/b" and "c" first become "a/", "/b" and "c"; the path then
// grows from "a/" to "a/b" to "a/b/c". An empty list gives an empty path.
std::string GameUtils::CombinePath(std::vector<std::string>& args)
{
    for (std::string& part : args) std::ranges::replace(part, '\\', '/');
    if (args.empty()) return {};
    std::string path = args.front();
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i - 1].ends_with('/') && !path.empty()) path.pop_back();
        if (!args[i].starts_with('/')) path += '/';
        path += args[i];
    }
    return path;
}

bool GameUtils::IsFileExist(const std::string& path)
{
    // The overload with an error code reports a failed lookup as false instead of throwing. A
    // folder also gives false.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void GameUtils::WriteAllText(const std::string& path, std::string_view text)
{
    // Binary mode keeps line breaks exactly as given, with no translation by the platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // One test after the write covers a failed open too, because the write is then skipped and the
    // stream stays in its failed state.
    if (!file) throw std::runtime_error("Could not write the file " + path);
}

const std::string& GameUtils::ProjectPath()
{
    std::string& cached = CachedProjectPath();
    if (cached.empty()) {
        // Normalising works on the text alone and does not resolve symbolic links. For a data path
        // of "/x/app/files/", the trailing slash leaves an empty file name, so the path is first
        // cut to "/x/app/files" and its parent "/x/app" is cached.
        std::filesystem::path dataPath =
            std::filesystem::absolute(Engine::Application::PersistentDataPath()).lexically_normal();
        // "a/b/" names the folder b, like "a/b".
        if (dataPath.filename().empty()) dataPath = dataPath.parent_path();
        cached = dataPath.parent_path().string();
    }
    return cached;
}

bool GameUtils::NetAvailable()
{
    return Engine::Application::InternetReachability() != Engine::NetworkReachability::NotReachable;
}

// False also covers having no network at all, so a caller looking for mobile data must ask
// NetAvailable as well, as HotUpdater does.
bool GameUtils::IsWifi()
{
    return Engine::Application::InternetReachability() == Engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Measures the external storage when Android reports it as "mounted", which means present and
// writable, and the root directory otherwise. The path goes to a StatFs object, whose
// getAvailableBytes counts what apps can use.
int64_t GameUtils::GetDiskFreeSize()
{
    constexpr std::string_view environment = "android.os.Environment";
    constexpr std::string_view fileResult = "()Ljava/io/File;";
    const JavaString state = JavaBridge::CallStatic<JavaString>(environment, "getExternalStorageState", kStringResult);
    const JavaObjectRef directory =
        JavaBridge::CallStatic<JavaObjectRef>(environment,
                                              state == "mounted" ? "getExternalStorageDirectory" : "getRootDirectory",
                                              fileResult);
    const JavaString path = JavaBridge::Call<JavaString>(directory, "getPath", kStringResult);
    const JavaObjectRef statFs = JavaBridge::New("android.os.StatFs", "(Ljava/lang/String;)V", path);
    const int64_t freeBytes = JavaBridge::Call<int64_t>(statFs, "getAvailableBytes", "()J");
    // The division is in whole numbers and affects only the log: 1572864 bytes are logged as 1MB,
    // while the caller gets the exact count.
    Engine::Log::Info(Engine::Format("当前磁盘容量：{0}MB", freeBytes / 1048576));
    return freeBytes;
}

std::string GameUtils::GetDeviceModelKey()
{
    return "Android";
}

std::string GameUtils::GetOSVersion()
{
    return Engine::Application::OperatingSystem();
}

// Gives the same value as GetPlatformVersion: both return the application's version.
std::string GameUtils::GetPlatformLibVersion()
{
    return Engine::Application::Version();
}

std::string GameUtils::GetPlatformVersion()
{
    return Engine::Application::Version();
}

std::string GameUtils::DeviceModel()
{
    return Engine::Application::DeviceModel();
}

std::optional<std::string> GameUtils::GetOpenUDID()
{
    return JavaBridge::Call<JavaString>(JavaBridge::CurrentActivity(), "getOpenUDID", kStringResult);
}

std::optional<std::string> GameUtils::GetCountryCode()
{
    return JavaBridge::Call<JavaString>(JavaBridge::CurrentActivity(), "getCountryCode", kStringResult);
}

void GameUtils::RestartGame()
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "reStart", kVoidNoArguments);
}

bool GameUtils::LaunchLinkDetail(int32_t type, const std::optional<std::string>& url,
                                 const std::optional<std::string>& pageId)
{
    // The descriptor fixes the order of the arguments: an int, then two strings, with a boolean
    // result. A change to the host method's parameters has to be made here too.
    return JavaBridge::Call<bool>(JavaBridge::CurrentActivity(), "launchLinkDetail",
                                  "(ILjava/lang/String;Ljava/lang/String;)Z", type, JavaString(url), JavaString(pageId));
}

void GameUtils::LaunchAppDetail()
{
    const std::optional<std::string> storeUrl = UpdateInfoConfig::GetSdkStringValue("android_url");
    if (!storeUrl || storeUrl->empty()) {
        JavaBridge::Call(JavaBridge::CurrentActivity(), "launchAppDetail", kVoidNoArguments);
    } else {
        LaunchLinkDetail(0, storeUrl, std::nullopt);
    }
    // Reached after either branch, whatever LaunchLinkDetail returned. A bridge error leaves the
    // function earlier, so the app then keeps running.
    ApplicationQuit();
}

void GameUtils::CopyTextToClipboard(const std::optional<std::string>& text)
{
    JavaBridge::Call(JavaBridge::CurrentActivity(), "CopyTextToClipboard", "(Ljava/lang/String;)V", JavaString(text));
}

void GameUtils::ApplicationQuit()
{
    Engine::Application::Quit();
}

std::string GameUtils::GetShowUnitByBytes(float byteLength, std::string_view format)
{
    size_t unit = 0;
    // The comparison is strict and the unit index stops at MB. So 1024 bytes stay "1024.00B", 1536
    // become "1.50KB", and 5 GB, after two divisions, become "5120.00MB". The factor is a power of
    // two, so scaling adds no rounding of its own.
    while (byteLength > 1024.0f && unit < Units().size() - 1) {
        byteLength *= 1.0f / 1024.0f;
        ++unit;
    }
    return Engine::Format(format.empty() ? std::string_view("{0:0.00}{1}") : format, byteLength, Units()[unit]);
}

std::string GameUtils::GetStackTrace(int32_t offset, int32_t maxTracebackCount)
{
    // Frame 0 is this function.
    const std::vector<Engine::StackFrame> frames = Engine::CaptureStackTrace();
    std::string text;
    for (int32_t i = 0; i < maxTracebackCount; ++i) {
        // The extra 1 skips this function's own frame: offset 0 starts at index 1, the direct
        // caller, and offset -1 would include this function. The sum is taken in 64 bits so that a
        // large offset cannot overflow. Indexes below zero are skipped but still use up one of the
        // maxTracebackCount turns.
        const int64_t index = static_cast<int64_t>(offset) + i + 1;
        if (index < 0) continue;
        if (index >= static_cast<int64_t>(frames.size())) break;
        const Engine::StackFrame& frame = frames[static_cast<size_t>(index)];
        text += Engine::Format("{0}:{1} (at {2}:{3})", frame.declaringType, frame.method, frame.file, frame.line);
        text += '\n';
    }
    return text;
}

std::string GameUtils::Dump(const DumpList& list, int32_t deep, bool isLog)
{
    std::string text = Indents(deep) + "[\n";
    for (const DumpValue& element : list) {
        // A nested dump comes back with its own indent, closing comma and line break, so it is
        // appended as it is; only plain values are indented and ended here.
        if (auto nested = DumpNested(element, deep + 1)) {
            text += *nested;
        } else {
            text += Indents(deep + 1) + Engine::Format("{0},\n", ElementText(element));
        }
    }
    return CloseDump(std::move(text), deep, ']', isLog);
}

std::string GameUtils::Dump(const DumpDictionary& dictionary, int32_t deep, bool isLog)
{
    std::string text = Indents(deep) + "{\n";
    for (const auto& [key, value] : dictionary) {
        text += Indents(deep + 1) + "\"" + key + "\" = ";
        if (auto nested = DumpNested(value, deep + 1)) {
            // The nested text starts with the indent of its own level, which has to go because the
            // bracket follows the key on the same line. With a list under "b" at depth 0, the line
            // reads "b" = [ after four spaces, and the closing bracket, also after four spaces,
            // lines up with the key.
            text += TrimStart(*std::move(nested));
        } else {
            text += Engine::Format("{0},\n", ElementText(value));
        }
    }
    return CloseDump(std::move(text), deep, '}', isLog);
}

std::optional<std::string> GameUtils::CheckAgeTip()
{
    return UpdateInfoConfig::GetSdkStringValue("ageTip");
}

std::optional<std::string> GameUtils::CheckWarningTip()
{
    return UpdateInfoConfig::GetSdkStringValue("warningTip");
}

std::optional<std::string> GameUtils::CheckGradingTip()
{
    return UpdateInfoConfig::GetSdkStringValue("gradingTip");
}

bool GameUtils::CheckFtueEventState()
{
    return UpdateInfoConfig::GetSdkBoolValue("ftueEvent");
}

std::optional<std::string> GameUtils::CheckCustomServiceUrl()
{
    return UpdateInfoConfig::GetSdkStringValue("customServiceUrl");
}

// The configuration and the SDK bridge must both agree. The bridge is asked only when the switch
// is on, and a missing query or an answer of nullopt counts as no.
bool GameUtils::CheckCustomServerBtnState()
{
    if (!UpdateInfoConfig::GetSdkBoolValue("btnCustomServer")) return false;
    const SdkFuncSupportQuery& query = SdkFuncSupport();
    if (!query) return false;
    return query("customServer").value_or(false);
}

std::string GameUtils::SdkName()
{
    return RemoteConfig::GetSdkName();
}

std::optional<std::string> GameUtils::GetRemoteRootUrl()
{
    return UpdateInfoConfig::GetResourceUrl();
}

// Replaces any earlier query. Passing nullptr removes it, after which CheckCustomServerBtnState
// returns false.
void GameUtils::SetSdkFuncSupportQuery(SdkFuncSupportQuery query)
{
    SdkFuncSupport() = std::move(query);
}

}  // namespace NativeScripts
