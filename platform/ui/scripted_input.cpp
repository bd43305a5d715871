/*
 * Stores scripted input values and answers queries from them, timing held states against
 * Time::FrameCount(). Setters for keys, mouse buttons and named buttons end in Digital::Set, which
 * dates the change to the next frame; the matching getters look the state up and ask it about the
 * current frame. Mouse buttons share the key map, so a scripted one also shows in GetKey and
 * anyKey. Axes, touches, pen events and sensor values are plain stored values without frame
 * timing.
 */
#include "platform/ui/scripted_input.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/time.h"

namespace Engine {

namespace {

const char* const kIndexOutOfBounds = "Index out of bounds.";

// Negative indexes are rejected before the cast to size_t, which would otherwise wrap them to huge
// values. The reference points into the vector; the getters below return copies of it.
template <class T>
const T& At(const std::vector<T>& values, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(values.size())) {
        throw ArgumentOutOfRangeException(kIndexOutOfBounds, "index");
    }
    return values[static_cast<size_t>(index)];
}

}  // namespace

// Pressing in frame 10 gives since = 11, before = false, held = true, so DownAt is true at 11 and
// false at 12. Releasing again still in frame 10 only resets held, leaving no edge. Setting the
// value a state already has gives before == held, so that makes no edge either.
void ScriptedInput::Digital::Set(bool value, int32_t currentFrame)
{
    // Several changes before the same frame merge into one.
    const int32_t next = currentFrame + 1;
    if (since != next) {
        // This must be read before since moves. For a key held since frame 5, moving since to 11
        // first would make HeldAt(10) return the stale before (false), and a release would then
        // lose its Up edge.
        before = HeldAt(currentFrame);
        since = next;
    }
    held = value;
}

const ScriptedInput::Digital* ScriptedInput::Lookup(const std::map<int32_t, Digital>& states, int32_t key)
{
    auto found = states.find(key);
    return found == states.end() ? nullptr : &found->second;
}

const ScriptedInput::Digital* ScriptedInput::Lookup(const std::map<std::string, Digital, std::less<>>& states,
                                                    std::string_view name)
{
    // The map's std::less<> comparator lets find take the string_view directly, without building a
    // std::string.
    auto found = states.find(name);
    return found == states.end() ? nullptr : &found->second;
}

float ScriptedInput::AxisValue(const std::map<std::string, float, std::less<>>& axes, std::string_view name)
{
    auto found = axes.find(name);
    return found == axes.end() ? 0.0f : found->second;
}

void ScriptedInput::SetKey(KeyCode key, bool held)
{
    // The map's operator[] creates a released state the first time a key is scripted, so that
    // first press has a proper Down edge.
    keys_[static_cast<int32_t>(key)].Set(held, Time::FrameCount());
}

void ScriptedInput::SetMouseButton(int32_t button, bool held)
{
    std::optional<KeyCode> key = MouseButtonKey(button);
    // Thrown before any state changes. The mouse queries differ: they answer false for a button
    // without a key.
    if (!key) throw ArgumentOutOfRangeException("Invalid mouse button index.", "button");
    SetKey(*key, held);
}

void ScriptedInput::SetButton(std::string_view buttonName, bool held)
{
    auto found = buttons_.find(buttonName);
    // The name is copied into a std::string only when the button is new.
    if (found == buttons_.end()) found = buttons_.emplace(std::string(buttonName), Digital{}).first;
    found->second.Set(held, Time::FrameCount());
}

void ScriptedInput::SetAxis(std::string_view axisName, float value)
{
    axes_.insert_or_assign(std::string(axisName), value);
}

void ScriptedInput::SetAxisRaw(std::string_view axisName, float value)
{
    // Raw axes have their own map: a value given to SetAxis does not show up in GetAxisRaw, nor
    // the reverse.
    rawAxes_.insert_or_assign(std::string(axisName), value);
}

void ScriptedInput::SetTouchSupport(bool touch, bool pressure, bool stylus)
{
    touchSupported_ = touch;
    touchPressureSupported_ = pressure;
    stylusTouchSupported_ = stylus;
}

void ScriptedInput::AddPenEvent(const PenData& event)
{
    penEvents_.push_back(event);
    // The last contact is a separate copy, so ResetPenEvents leaves it in place and
    // ClearLastPenContactEvent leaves the event list alone.
    if (event.contactType != PenEventType::NoContact) lastPenContact_ = event;
}

void ScriptedInput::SetGyro(const Gyroscope& gyro, bool available)
{
    gyro_ = gyro;
    gyroAvailable_ = available;
}

void ScriptedInput::SetComposition(std::string text, bool imeSelected)
{
    compositionString_ = std::move(text);
    imeIsSelected_ = imeSelected;
}

float ScriptedInput::GetAxis(std::string_view axisName) const { return AxisValue(axes_, axisName); }

float ScriptedInput::GetAxisRaw(std::string_view axisName) const { return AxisValue(rawAxes_, axisName); }

bool ScriptedInput::GetButton(std::string_view buttonName) const
{
    const Digital* state = Lookup(buttons_, buttonName);
    return state && state->HeldAt(Time::FrameCount());
}

bool ScriptedInput::GetButtonDown(std::string_view buttonName) const
{
    const Digital* state = Lookup(buttons_, buttonName);
    return state && state->DownAt(Time::FrameCount());
}

bool ScriptedInput::GetButtonUp(std::string_view buttonName) const
{
    const Digital* state = Lookup(buttons_, buttonName);
    return state && state->UpAt(Time::FrameCount());
}

void ScriptedInput::ResetInputAxes()
{
    ++resetInputAxesCount_;
    for (auto& [name, value] : axes_) value = 0.0f;
    for (auto& [name, value] : rawAxes_) value = 0.0f;
    // A fresh Digital has both held and before false, so neither edge test can pass, and a change
    // still waiting for the next frame is dropped too. A key scripted as held again after the
    // reset reports a new Down edge, even if it was held before.
    for (auto& [key, state] : keys_) state = Digital{};
    for (auto& [name, state] : buttons_) state = Digital{};
}

bool ScriptedInput::GetKey(KeyCode key) const
{
    const Digital* state = Lookup(keys_, static_cast<int32_t>(key));
    return state && state->HeldAt(Time::FrameCount());
}

bool ScriptedInput::GetKeyDown(KeyCode key) const
{
    const Digital* state = Lookup(keys_, static_cast<int32_t>(key));
    return state && state->DownAt(Time::FrameCount());
}

bool ScriptedInput::GetKeyUp(KeyCode key) const
{
    const Digital* state = Lookup(keys_, static_cast<int32_t>(key));
    return state && state->UpAt(Time::FrameCount());
}

// Named buttons live in another map and do not count here.
bool ScriptedInput::anyKey() const
{
    const int32_t frame = Time::FrameCount();
    return std::any_of(keys_.begin(), keys_.end(), [frame](const auto& entry) { return entry.second.HeldAt(frame); });
}

// True for a new press even while other keys stay held, because each entry is tested for its own
// edge.
bool ScriptedInput::anyKeyDown() const
{
    const int32_t frame = Time::FrameCount();
    return std::any_of(keys_.begin(), keys_.end(), [frame](const auto& entry) { return entry.second.DownAt(frame); });
}

// The member pointer picks the held, down or up test, so the three mouse queries share one button
// mapping and lookup.
bool ScriptedInput::MouseKeyState(int32_t button, bool (Digital::*query)(int32_t) const) const
{
    std::optional<KeyCode> key = MouseButtonKey(button);
    if (!key) return false;
    const Digital* state = Lookup(keys_, static_cast<int32_t>(*key));
    return state && (state->*query)(Time::FrameCount());
}

bool ScriptedInput::GetMouseButton(int32_t button) const { return MouseKeyState(button, &Digital::HeldAt); }

bool ScriptedInput::GetMouseButtonDown(int32_t button) const { return MouseKeyState(button, &Digital::DownAt); }

bool ScriptedInput::GetMouseButtonUp(int32_t button) const { return MouseKeyState(button, &Digital::UpAt); }

// An index outside the list throws, unlike the key and name lookups, which fall back to false or
// 0.
Touch ScriptedInput::GetTouch(int32_t index) const { return At(touches_, index); }

PenData ScriptedInput::GetPenEvent(int32_t index) const { return At(penEvents_, index); }

AccelerationEvent ScriptedInput::GetAccelerationEvent(int32_t index) const { return At(accelerationEvents_, index); }

}  // namespace Engine
