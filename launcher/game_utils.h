#pragma once
// GameUtils: the static utilities the launcher, its configuration readers,
// its views, the analytics wrapper and the downloaded game code share: typed
// JSON, path joining and files, device facts, calls into the host activity,
// size and diagnostic texts, and feature switches read live from the update
// information, the server configuration and the SDK bridge.
//
// Host calls go through the Java bridge to the current activity; bridge
// errors (a missing host method, a Java exception) reach the caller
// uncaught, as do JSON read errors.
//
// Threading: main thread only; the static caches are not locked.
// Lifetime: the caches live until the process ends.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "launcher/json_contract.h"

namespace NativeScripts {

// A node of the nested collections that GameUtils::Dump pictures.
struct DumpValue;
using DumpList = std::vector<DumpValue>;
// Keys in enumeration (insertion) order.
using DumpDictionary = std::vector<std::pair<std::string, DumpValue>>;

struct DumpValue {
    using Variant = std::variant<std::monostate, bool, int64_t, double, std::string, DumpList, DumpDictionary>;

    DumpValue() = default;
    DumpValue(std::nullptr_t) {}
    DumpValue(bool flag) : value(flag) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    DumpValue(I number) : value(static_cast<int64_t>(number))
    {
    }
    DumpValue(double number) : value(number) {}
    DumpValue(std::string text) : value(std::move(text)) {}
    DumpValue(const char* text) : value(std::string(text)) {}
    DumpValue(DumpList list) : value(std::move(list)) {}
    DumpValue(DumpDictionary dictionary) : value(std::move(dictionary)) {}

    Variant value;
};

class GameUtils {
public:
    // The member contract: which members of a type take part in JSON and how
    // a property without a setter is still written (through its storage).
    class JsonContractResolver {
    public:
        explicit JsonContractResolver(bool includePrivateField) : _includePrivateField(includePrivateField) {}

        // The type's properties, then its fields, in declared order: public
        // ones, plus non-public ones when non-public members are included.
        template <class T>
        std::vector<JsonMember<T>> CreateProperties() const
        {
            const std::vector<JsonMember<T>> declared = JsonContract<T>::Members();
            std::vector<JsonMember<T>> members;
            for (const JsonMemberKind kind : {JsonMemberKind::Property, JsonMemberKind::Field}) {
                for (const JsonMember<T>& member : declared) {
                    if (member.kind == kind && (member.isPublic || _includePrivateField)) {
                        members.push_back(CreateProperty(member, declared));
                    }
                }
            }
            return members;
        }

    private:
        // A read-only property writes through its storage field when the type
        // keeps one ("<name>" + kStorageSuffix, non-public); else it stays read-only.
        template <class T>
        static JsonMember<T> CreateProperty(const JsonMember<T>& member, const std::vector<JsonMember<T>>& declared)
        {
            JsonMember<T> property = member;
            if (property.Writable()) return property;
            const std::string storageName = member.name + std::string(kStorageSuffix);
            for (const JsonMember<T>& candidate : declared) {
                if (candidate.kind == JsonMemberKind::Field && !candidate.isPublic && candidate.name == storageName) {
                    property.set = candidate.set;
                    break;
                }
            }
            return property;
        }

        bool _includePrivateField;
    };

    struct JsonSerializerSettings {
        std::shared_ptr<const JsonContractResolver> ContractResolver;
    };

    // ---- JSON

    // A T read from the text: a type with a JsonContract from a JSON object,
    // any other T through its JsonValueTraits. Raises JsonReadError.
    template <class T>
    static T DeserializeObject(std::string_view rawJson, bool includePrivate = false)
    {
        const Json json = ParseJsonText(rawJson);
        T value{};
        if constexpr (HasJsonContract<T>) {
            if (!json.is_object()) throw JsonReadError(std::string("expected a JSON object, found ") + json.type_name());
            for (const JsonMember<T>& member :
                 GetSerializerSetting(includePrivate).ContractResolver->template CreateProperties<T>()) {
                if (!member.Writable()) continue;
                if (const Json* found = FindMember(json, member.name)) member.set(value, *found);
            }
        } else {
            JsonValueTraits<T>::Read(json, value, "value");
        }
        return value;
    }

    // The compact JSON text of the value, members in contract order.
    template <class T>
    static std::string SerializeObject(const T& data, bool includePrivate = false)
    {
        if constexpr (HasJsonContract<T>) {
            Json json = Json::object();
            for (const JsonMember<T>& member :
                 GetSerializerSetting(includePrivate).ContractResolver->template CreateProperties<T>()) {
                json[member.name] = member.get(data);
            }
            return DumpJson(json);
        } else {
            return DumpJson(JsonValueTraits<T>::Write(data));
        }
    }

    // ---- Paths and files

    // Joins the parts with one "/" between neighbours after turning every
    // "\" into "/" (in the caller's parts, which are changed in place).
    static std::string CombinePath(std::vector<std::string>& args);
    static std::string CombinePath(std::vector<std::string>&& args) { return CombinePath(args); }
    static bool IsFileExist(const std::string& path);
    // Replaces the file's contents; throws std::runtime_error naming the path.
    static void WriteAllText(const std::string& path, std::string_view text);
    // The full path of the parent of the app's data folder (cached).
    static const std::string& ProjectPath();

    // ---- Device

    static bool NetAvailable();
    static bool IsWifi();
    // Free bytes of the device storage, asked from the host; logs the size in MB.
    static int64_t GetDiskFreeSize();
    static std::string GetDeviceModelKey();
    static std::string GetOSVersion();
    static std::string GetPlatformLibVersion();
    static std::string GetPlatformVersion();
    static std::string DeviceModel();

    // ---- Host activity

    static std::optional<std::string> GetOpenUDID();
    static std::optional<std::string> GetCountryCode();
    static void RestartGame();
    static bool LaunchLinkDetail(int32_t type, const std::optional<std::string>& url,
                                 const std::optional<std::string>& pageId);
    // Opens the store page ("android_url" of the sdk object, else the host's
    // own app page), then quits the app.
    static void LaunchAppDetail();
    static void CopyTextToClipboard(const std::optional<std::string>& text);
    static void ApplicationQuit();

    // ---- Formatting and diagnostics

    // "1.50KB": scaled by 1024 while above 1024, up to MB; `format` (when
    // not empty) gets the value as {0} and the unit as {1}.
    static std::string GetShowUnitByBytes(float byteLength, std::string_view format = {});
    // The caller's stack, one "type:method (at file:line)" line per frame;
    // offset 0 starts at the direct caller.
    [[gnu::noinline]] static std::string GetStackTrace(int32_t offset = 0, int32_t maxTracebackCount = 50);
    static std::string Dump(const DumpList& list, int32_t deep = 0, bool isLog = false);
    static std::string Dump(const DumpDictionary& dictionary, int32_t deep = 0, bool isLog = false);

    // ---- Feature switches (read live)

    static std::optional<std::string> CheckAgeTip();
    static std::optional<std::string> CheckWarningTip();
    static std::optional<std::string> CheckGradingTip();
    static bool CheckFtueEventState();
    static std::optional<std::string> CheckCustomServiceUrl();
    static bool CheckCustomServerBtnState();
    static std::string SdkName();
    static std::optional<std::string> GetRemoteRootUrl();

    // How CheckCustomServerBtnState asks the platform SDK bridge: the answer
    // of its implementation's IsSupportSdkFunc(funcName), or nullopt when the
    // bridge has no instance or no implementation. The bridge installs it;
    // none installed means no bridge.
    using SdkFuncSupportQuery = std::function<std::optional<bool>(const std::string& funcName)>;
    static void SetSdkFuncSupportQuery(SdkFuncSupportQuery query);

private:
    static const JsonSerializerSettings& GetSerializerSetting(bool includePrivate);
};

}  // namespace NativeScripts
