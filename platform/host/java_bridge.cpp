/*
 * Checks calls from JavaBridge's typed templates on the way to the host, and the answers on the
 * way back. Invoke parses the signature, compares the arguments and the caller's result type with
 * it, hands the call to the installed host and tests what returns. The host sits in one
 * process-wide slot guarded by a mutex, so it can be replaced between calls.
 */
#include "platform/host/java_bridge.h"

#include <fmt/format.h>

#include <mutex>
#include <stdexcept>

#include "platform/engine/test_reset.h"
#include "platform/host/recording_host.h"

namespace Engine::Host {

namespace {

struct InstalledHostSlot {
    std::mutex mutex;
    std::shared_ptr<JavaHost> host;
};

InstalledHostSlot& Slot()
{
    // Left allocated so that a call made while other statics are destroyed still finds a live
    // mutex.
    static InstalledHostSlot* slot = new InstalledHostSlot();  // never destroyed
    return *slot;
}

// Each test starts with a fresh simulated host: default answers, empty call log.
[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset(
    "host.java_bridge", [] { JavaBridge::Install(std::make_shared<RecordingHost>()); }), true);

std::string CallName(const JavaCall& call) { return fmt::format("{}.{}{}", call.className, call.member, call.signature); }

void CheckArguments(const JavaCall& call, const std::vector<JavaType>& parameters)
{
    bool fits = call.arguments.size() == parameters.size();
    // A count mismatch leaves fits false, so the loop never indexes past the shorter list.
    for (std::size_t i = 0; fits && i < parameters.size(); ++i) fits = FitsJavaType(call.arguments[i], parameters[i]);
    if (!fits) {
        throw std::invalid_argument(
            fmt::format("arguments {} do not match {}", JavaValuesToJson(call.arguments), CallName(call)));
    }
}

}  // namespace

void JavaBridge::Install(std::shared_ptr<JavaHost> host)
{
    if (!host) throw std::invalid_argument("a Java host is required");
    InstalledHostSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.host = std::move(host);
}

std::shared_ptr<JavaHost> JavaBridge::InstalledHost()
{
    InstalledHostSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    // Covers calls made before any Install. The caller gets its own shared_ptr, so a host replaced
    // meanwhile lives until that call ends.
    if (!slot.host) slot.host = std::make_shared<RecordingHost>();
    return slot.host;
}

JavaValue JavaBridge::Invoke(const JavaCall& call, JavaType expectedResult)
{
    JavaType declaredResult = JavaType::Void;
    if (call.kind == JavaCallKind::StaticField) {
        declaredResult = JavaSignature::ParseField(call.signature);
    } else {
        const JavaSignature signature = JavaSignature::ParseMethod(call.signature);
        CheckArguments(call, signature.parameters);
        declaredResult = signature.result;
    }
    if (declaredResult != expectedResult) {
        throw std::invalid_argument(fmt::format("the caller's result type does not match {}", CallName(call)));
    }
    if (call.kind == JavaCallKind::Instance && !call.target) {
        throw JavaException("java.lang.NullPointerException",
                            fmt::format("call of {}{} on a null object", call.member, call.signature));
    }

    // The slot's mutex is already released here, so a host may call the bridge again while
    // answering.
    JavaValue answer = InstalledHost()->Invoke(call);

    // A constructor answers its new object; everything else the signature's type.
    const bool fits = call.kind == JavaCallKind::Construct
                          ? std::holds_alternative<JavaObjectRef>(answer) && std::get<JavaObjectRef>(answer)
                          : FitsJavaType(answer, declaredResult);
    // Past this check, Convert's std::get finds the alternative it asks for.
    if (!fits) {
        throw std::logic_error(fmt::format("the host answered {} to {}, which does not match its signature",
                                           JavaValueToJson(answer), CallName(call)));
    }
    return answer;
}

JavaObjectRef JavaBridge::CurrentActivity()
{
    return GetStatic<JavaObjectRef>(kPlayerClass, kCurrentActivityField, kActivitySignature);
}

}  // namespace Engine::Host
