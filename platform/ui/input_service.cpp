/*
 * Keeps the single current input backend in a function-local static, so it is ready at first use
 * even during static initialization, and resolves key names for the by-name queries.
 */
#include "platform/ui/input_service.h"

#include <string>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/scripted_input.h"

namespace Engine {

namespace {

std::shared_ptr<InputService>& CurrentService()
{
    static auto* current = new std::shared_ptr<InputService>(std::make_shared<ScriptedInput>());  // never destroyed
    return *current;
}

// The comma expression registers the reset while statics initialize and yields true; resetting
// passes null, which makes SetCurrent build a new ScriptedInput.
[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.input_service", [] { InputService::SetCurrent(nullptr); }), true);

}  // namespace

InputService& InputService::Current() { return *CurrentService(); }

void InputService::SetCurrent(std::shared_ptr<InputService> service)
{
    CurrentService() = service ? std::move(service) : std::make_shared<ScriptedInput>();
}

KeyCode InputService::KeyByName(std::string_view keyName)
{
    std::optional<KeyCode> key = KeyCodeFromName(keyName);
    if (!key) throw ArgumentException("Input Key named: " + std::string(keyName) + " is unknown", "name");
    return *key;
}

}  // namespace Engine
