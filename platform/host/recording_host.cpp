/*
 * Looks up each Java call in a map of answer functions, runs the match, and appends the call with
 * its result or Java exception to an in-memory log and to the trace. The constructor fills the map
 * with defaults, which later SetAnswer calls replace. Invoke is the path everything takes:
 * FindAnswer copies an answer out under the mutex, the answer runs unlocked, and Record stores the
 * outcome. One default answer also writes state, the callback target, which SendCallback later
 * reads to queue a text for the engine. The mutex guards the map, the log and that target.
 */
#include "platform/host/recording_host.h"

#include <sys/statvfs.h>

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/application.h"
#include "platform/engine/host_messages.h"
#include "platform/engine/player_options.h"

namespace Engine::Host {

namespace {

constexpr std::string_view kStringResult = "()Ljava/lang/String;";
constexpr std::string_view kFileResult = "()Ljava/io/File;";

std::string_view KindName(JavaCallKind kind)
{
    switch (kind) {
    case JavaCallKind::StaticField: return "field";
    case JavaCallKind::Static: return "static";
    case JavaCallKind::Instance: return "instance";
    case JavaCallKind::Construct: return "new";
    }
    return "";
}

// Turns the answer variant into the trace's "answer" field. A void answer (monostate) and a null
// object reference both come out as null, so the trace alone does not tell them apart.
TraceField AnswerField(const JavaValue& answer)
{
    return std::visit(
        [](const auto& v) -> TraceField {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return {"answer", nullptr};
            } else if constexpr (std::is_same_v<V, JavaObjectRef>) {
                return v ? TraceField("answer", v->Describe()) : TraceField("answer", nullptr);
            } else {
                return {"answer", v};
            }
        },
        answer);
}

// A call without a target object, such as a static one, yields nullopt here.
std::optional<std::string> TargetText(const JavaCall& call)
{
    return call.target ? std::optional<std::string>(call.target->Describe()) : std::nullopt;
}

// The text argument at `index`; the bridge has already checked the types.
const JavaString& TextArgument(const JavaCall& call, std::size_t index)
{
    // A wrong index or type throws a standard exception, not a JavaException, so Invoke would let
    // it pass without recording the call.
    return std::get<JavaString>(call.arguments.at(index));
}

// The "path" field set here is the one PathOf reads back, so the two must agree on its name.
JavaValue FileOf(std::string path) { return JavaObject::Create(std::string(kFileClass), {{"path", JavaString(path)}}); }

// Serves File and StatFs objects alike, since both keep their path in a "path" field. It
// dereferences the target, so it may answer instance calls only.
JavaValue PathOf(const JavaCall& call)
{
    const JavaValue* path = call.target->Field("path");
    // An object without the field answers a null string instead of failing.
    return path ? *path : JavaValue(JavaString());
}

JavaValue AvailableBytes(const JavaCall& call)
{
    // The value needs a local of its own, because `text` below refers into it; taking the
    // reference from the temporary result would leave it dangling.
    const JavaValue path = PathOf(call);
    const JavaString& text = std::get<JavaString>(path);
    struct statvfs stats {};
    // The null test must come first: it keeps the empty optional from being dereferenced. A null
    // path and one that statvfs refuses end in the same Java exception.
    if (!text || ::statvfs(text->c_str(), &stats) != 0) {
        throw JavaException("java.lang.IllegalArgumentException", "Invalid path: " + text.value_or("null"));
    }
    // Both factors are widened before the multiplication so the product is computed in 64 bits.
    // For instance, 2,000,000 blocks of 4096 bytes give 8,192,000,000, which 32 bits cannot hold.
    return static_cast<int64_t>(stats.f_bavail) * static_cast<int64_t>(stats.f_frsize);
}

}  // namespace

// The activity must exist before the defaults are set, because the currentActivity answer captures
// the reference as it is at that moment.
RecordingHost::RecordingHost() : activity_(JavaObject::Create(std::string(kActivityClass))) { SetDefaultAnswers(); }

void RecordingHost::SetDefaultAnswers()
{
    const std::string activity(kActivityClass);
    // Registered for any signature, so the lookup succeeds whatever field type the caller names.
    // The other defaults are tied to one exact signature.
    SetAnswer(std::string(kPlayerClass), std::string(kCurrentActivityField), Returns(activity_));

    // A lambda instead of Returns, so the option is read at each call and not frozen when the host
    // is constructed.
    SetAnswer(activity, "getOpenUDID", std::string(kStringResult),
              [](const JavaCall&) -> JavaValue { return JavaString(Application::HarnessOptions().hostDeviceId); });
    SetAnswer(activity, "getCountryCode", std::string(kStringResult),
              Returns(JavaString(std::string(kDefaultCountryCode))));
    SetAnswer(activity, "getChannelId", "()I", Returns(kDefaultChannelId));
    SetAnswer(activity, "launchLinkDetail", "(ILjava/lang/String;Ljava/lang/String;)Z", Returns(true));
    SetAnswer(activity, "isSupportSdkFunc", "(Ljava/lang/String;)Z", Returns(false));
    // A default-built JavaString is Java null, which differs from an empty string.
    SetAnswer(activity, "getSdkFuncData", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
              Returns(JavaString()));
    // These methods return nothing, yet each needs an entry: without one, Invoke would throw
    // NoSuchMethodError. The recording itself happens in Invoke, not in the answer.
    const std::pair<std::string_view, std::string_view> recordedOnly[] = {
        {"reStart", "()V"},
        {"launchAppDetail", "()V"},
        {"CopyTextToClipboard", "(Ljava/lang/String;)V"},
        {"doLogin", "()V"},
        {"logout", "()V"},
        {"logCustomEvent", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {"showAd", "(ILjava/lang/String;)V"},
        {"purchase", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {"showCustomServer", "()V"},
        {"showSdkFunc", "(Ljava/lang/String;Ljava/lang/String;)V"},
    };
    for (const auto& [method, signature] : recordedOnly) {
        SetAnswer(activity, std::string(method), std::string(signature), Returns(std::monostate()));
    }

    // The answer captures this host, so a copy of it must not be run after the host is gone. A
    // repeated registration replaces the earlier target.
    SetAnswer(std::string(kSdkCallbackClass), "setObjectName", "(Ljava/lang/String;Ljava/lang/String;)V",
              [this](const JavaCall& call) -> JavaValue {
                  // Null names become empty strings, and the target then still counts as
                  // registered.
                  HostCallbackTarget target{TextArgument(call, 0).value_or(""), TextArgument(call, 1).value_or("")};
                  // Taking the lock here works only because Invoke runs answers without holding
                  // it; the mutex is not recursive.
                  std::lock_guard lock(mutex_);
                  callbackTarget_ = std::move(target);
                  return std::monostate();
              });

    const std::string environment(kEnvironmentClass);
    SetAnswer(environment, "getExternalStorageState", std::string(kStringResult),
              Returns(JavaString("mounted")));
    SetAnswer(environment, "getExternalStorageDirectory", std::string(kFileResult),
              [](const JavaCall&) { return FileOf(Application::PersistentDataPath()); });
    SetAnswer(environment, "getRootDirectory", std::string(kFileResult), [](const JavaCall&) { return FileOf("/"); });
    SetAnswer(std::string(kFileClass), "getPath", std::string(kStringResult), PathOf);

    // The constructor just stores the path. The file system is queried at getAvailableBytes, so a
    // bad path is refused there and not on construction.
    SetAnswer(std::string(kStatFsClass), "<init>", "(Ljava/lang/String;)V", [](const JavaCall& call) -> JavaValue {
        return JavaObject::Create(std::string(kStatFsClass), {{"path", TextArgument(call, 0)}});
    });
    SetAnswer(std::string(kStatFsClass), "getAvailableBytes", "()J", AvailableBytes);
}

void RecordingHost::SetAnswer(std::string className, std::string member, JavaAnswer answer)
{
    // An empty function is how FindAnswer reports "no answer", so storing one would make the
    // member look missing.
    if (!answer) throw std::invalid_argument("an answer is required");
    std::lock_guard lock(mutex_);
    // Exact signatures win in FindAnswer, so old ones have to go or they would hide the new
    // answer. After an any-signature answer for getChannelId, its default "()I" entry no longer
    // exists. The erase must also precede the moves below, since it compares with both names.
    std::erase_if(answers_, [&](const auto& entry) {
        return std::get<0>(entry.first) == className && std::get<1>(entry.first) == member;
    });
    answers_[{std::move(className), std::move(member), std::string()}] = std::move(answer);
}

void RecordingHost::SetAnswer(std::string className, std::string member, std::string signature, JavaAnswer answer)
{
    if (!answer) throw std::invalid_argument("an answer is required");
    std::lock_guard lock(mutex_);
    // Replaces just this one entry. An empty signature writes the any-signature entry but, unlike
    // the other overload, leaves the exact ones in place and in front of it.
    answers_[{std::move(className), std::move(member), std::move(signature)}] = std::move(answer);
}

JavaAnswer RecordingHost::Returns(JavaValue value)
{
    return [value = std::move(value)](const JavaCall&) { return value; };
}

JavaAnswer RecordingHost::Throws(std::string javaClass, std::string message)
{
    // Nothing is thrown until the answer runs inside Invoke, which records the exception and
    // passes it on.
    return [javaClass = std::move(javaClass), message = std::move(message)](const JavaCall&) -> JavaValue {
        throw JavaException(javaClass, message);
    };
}

JavaAnswer RecordingHost::FindAnswer(const JavaCall& call) const
{
    // Returns a copy, so the lock is released before the answer runs and a concurrent SetAnswer
    // cannot destroy a function in use.
    std::lock_guard lock(mutex_);
    auto found = answers_.find({call.className, call.member, call.signature});
    if (found == answers_.end()) found = answers_.find({call.className, call.member, std::string()});
    return found == answers_.end() ? JavaAnswer() : found->second;
}

JavaValue RecordingHost::Invoke(const JavaCall& call)
{
    // The lookup failures are thrown inside the try block so that unknown members are logged by
    // the same handler as exceptions from answers.
    try {
        const JavaAnswer answer = FindAnswer(call);
        if (!answer) {
            if (call.kind == JavaCallKind::StaticField) {
                throw JavaException("java.lang.NoSuchFieldError",
                                    fmt::format("no static field {} of type {} in class {}", call.member,
                                                call.signature, call.className));
            }
            throw JavaException("java.lang.NoSuchMethodError",
                                fmt::format("no method {}{} in class {}", call.member, call.signature,
                                            call.className));
        }
        JavaValue value = answer(call);
        // Recording waits for the answer, so a call that an answer makes back into the host is
        // logged ahead of the outer call.
        Record(call, value, std::nullopt);
        return value;
    } catch (const JavaException& error) {
        // Only JavaException is logged; other exception types leave without a record. The bare
        // rethrow keeps the original exception object for the caller.
        Record(call, std::monostate(), std::string(error.what()));
        throw;
    }
}

void RecordingHost::Record(const JavaCall& call, const JavaValue& answer, const std::optional<std::string>& exception)
{
    {
        // The lock covers just the append. The trace is written after it is released, so with
        // several threads the trace order may differ from the log order.
        std::lock_guard lock(mutex_);
        calls_.push_back({call, answer, exception});
    }
    const std::string arguments = JavaValuesToJson(call.arguments);
    if (exception) {
        Trace::Record("host", {{"call", KindName(call.kind)},
                               {"class", call.className},
                               {"method", call.member},
                               {"signature", call.signature},
                               {"object", TargetText(call)},
                               {"args", arguments},
                               {"exception", *exception}});
    } else {
        Trace::Record("host", {{"call", KindName(call.kind)},
                               {"class", call.className},
                               {"method", call.member},
                               {"signature", call.signature},
                               {"object", TargetText(call)},
                               {"args", arguments},
                               AnswerField(answer)});
    }
}

std::vector<RecordedJavaCall> RecordingHost::Calls() const
{
    // The result is a copy, so it stays as it is while further calls arrive.
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordedJavaCall> RecordingHost::CallsOf(std::string_view member) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedJavaCall> matching;
    // Matches the member name alone; "<init>" therefore gathers the constructor calls of different
    // classes.
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
                 [member](const RecordedJavaCall& recorded) { return recorded.call.member == member; });
    return matching;
}

std::optional<HostCallbackTarget> RecordingHost::CallbackTarget() const
{
    std::lock_guard lock(mutex_);
    return callbackTarget_;
}

bool RecordingHost::SendCallback(std::string text)
{
    // Works on a copy taken under the lock, so a registration made meanwhile affects only later
    // callbacks.
    const std::optional<HostCallbackTarget> target = CallbackTarget();
    if (!target) {
        Log::Warning("host callback dropped: no object registered through setObjectName");
        return false;
    }
    // The trace must be written before the text is moved into the message queue below.
    Trace::Record("host", {{"call", "callback"},
                           {"object", target->objectName},
                           {"method", target->methodName},
                           {"text", text}});
    HostMessages::Send(target->objectName, target->methodName, std::move(text));
    return true;
}

RecordingHost& RecordingHost::Installed()
{
    // The bridge keeps the host alive until another is installed.
    const std::shared_ptr<JavaHost> host = JavaBridge::InstalledHost();
    // The cast gives null both when no host is installed and when it is of another type. The local
    // pointer ends with this function, so the returned reference relies on the bridge's own hold.
    auto* recording = dynamic_cast<RecordingHost*>(host.get());
    if (!recording) throw std::logic_error("the installed Java host is not the recording host");
    return *recording;
}

}  // namespace Engine::Host
