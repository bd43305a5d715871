#pragma once
// RecordingHost: the simulated Android host app of this desktop player. It
// answers Java bridge calls from a table of answers keyed by class and member
// (optionally one signature), keeps every call with its answer in a call log
// for tests, and writes each to the trace as a "host" record. It never opens
// a URL and never runs a shell: a call that would open a store or web page
// on a device (launchLinkDetail, launchAppDetail) is only recorded.
//
// Default answers (the constants below; replace any with SetAnswer):
//   kPlayerClass.currentActivity     the host's activity object (kActivityClass)
//   activity getOpenUDID             the harness's hostDeviceId (PlayerOptions)
//   activity getCountryCode          kDefaultCountryCode
//   activity getChannelId            kDefaultChannelId
//   activity launchLinkDetail        true (recorded, nothing opened)
//   activity isSupportSdkFunc        false
//   activity getSdkFuncData          null
//   activity reStart, launchAppDetail, CopyTextToClipboard, doLogin, logout,
//            logCustomEvent, showAd, purchase, showCustomServer, showSdkFunc: void
//   kSdkCallbackClass.setObjectName  registers the callback target (void)
//   kEnvironmentClass getExternalStorageState "mounted";
//            getExternalStorageDirectory a File of the app's data folder;
//            getRootDirectory a File of "/"
//   kFileClass getPath               the file's path
//   new kStatFsClass(path), getAvailableBytes   statvfs f_bavail * f_frsize;
//            a path statvfs refuses throws java.lang.IllegalArgumentException
// Anything else throws JavaException (java.lang.NoSuchMethodError, or
// java.lang.NoSuchFieldError for a static field), recorded like any call.
//
// Host -> engine: SendCallback queues a text for the object and method that
// the system registered through setObjectName; Engine::HostMessages delivers
// it on the main thread at the start of a later frame.
//
// Threading: every member may be called from any thread; answers run outside
// the host's lock, so an answer may call back into the host.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/host/java_bridge.h"

namespace Engine::Host {

inline constexpr std::string_view kActivityClass = "com.xo.game.GameActivity";
inline constexpr std::string_view kSdkCallbackClass = "com.xo.game.SDKCallback";
inline constexpr std::string_view kEnvironmentClass = "android.os.Environment";
inline constexpr std::string_view kFileClass = "java.io.File";
inline constexpr std::string_view kStatFsClass = "android.os.StatFs";
inline constexpr std::string_view kDefaultCountryCode = "CN";
inline constexpr int32_t kDefaultChannelId = 0;

// Computes the answer to one call; may throw JavaException.
using JavaAnswer = std::function<JavaValue(const JavaCall& call)>;

struct RecordedJavaCall {
    JavaCall call;
    JavaValue answer;                      // monostate when the call threw
    std::optional<std::string> exception;  // the JavaException's what(), when it threw
};

// Where the host sends its callbacks (registered by setObjectName).
struct HostCallbackTarget {
    std::string objectName;
    std::string methodName;
};

class RecordingHost : public JavaHost {
public:
    RecordingHost();

    JavaValue Invoke(const JavaCall& call) override;

    // Sets the answer for a class's member in every signature (dropping the
    // member's per-signature answers, the defaults among them), or in one
    // signature (which wins over the any-signature answer). For instance
    // calls the class is the target object's class; a constructor's member
    // is "<init>".
    void SetAnswer(std::string className, std::string member, JavaAnswer answer);
    void SetAnswer(std::string className, std::string member, std::string signature, JavaAnswer answer);

    // Answers that return a fixed value, or throw a Java exception.
    static JavaAnswer Returns(JavaValue value);
    static JavaAnswer Throws(std::string javaClass, std::string message);

    // The calls so far, in the order they reached the host.
    std::vector<RecordedJavaCall> Calls() const;
    // The calls of one member (any class), in order.
    std::vector<RecordedJavaCall> CallsOf(std::string_view member) const;

    std::optional<HostCallbackTarget> CallbackTarget() const;
    // Queues the text for the registered callback target and writes a
    // "host" "callback" trace record; false, with a warning, when nothing
    // is registered yet.
    bool SendCallback(std::string text);

    // The installed host; throws std::logic_error when the bridge's host is
    // not a RecordingHost.
    static RecordingHost& Installed();

private:
    using AnswerKey = std::tuple<std::string, std::string, std::string>;  // class, member, signature ("" = any)

    void SetDefaultAnswers();
    JavaAnswer FindAnswer(const JavaCall& call) const;
    void Record(const JavaCall& call, const JavaValue& answer, const std::optional<std::string>& exception);

    mutable std::mutex mutex_;
    std::map<AnswerKey, JavaAnswer> answers_;
    std::vector<RecordedJavaCall> calls_;
    std::optional<HostCallbackTarget> callbackTarget_;
    JavaObjectRef activity_;
};

}  // namespace Engine::Host
