/*
 * Turns many independent blockers into one process-wide block. Enabling, disabling, destroying and
 * changing the wish all end in SetBlock, which keeps a set of instance ids and acts only when that
 * set gains its first id or loses its last. Those two moments switch the Input flag and the UI
 * event systems together. Separately, OnUpdate times a long block and raises the alarm.
 */
#include "common/input_blocker.h"

#include <fmt/format.h>

#include "common/input.h"
#include "platform/core/delegate.h"
#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace Common {

std::set<int32_t>& InputBlocker::_sBlockCounter = *new std::set<int32_t>();
std::vector<Engine::Ref<Engine::UI::EventSystem>>& InputBlocker::_cachedUIEventSystems =
    *new std::vector<Engine::Ref<Engine::UI::EventSystem>>();
const bool InputBlocker::testResetRegistered_ = (Engine::RegisterTestReset("common.input_blocker",
                                                                           [] {
                                                                               _sBlockCounter.clear();
                                                                               _cachedUIEventSystems.clear();
                                                                           }),
                                                 true);

void InputBlocker::isBlock(bool value)
{
    if (_isBlock == value) return;
    _isBlock = value;
    // A blocker that is off must not hold the block (nothing would lift it).
    if (IsActiveAndEnabled()) SetBlock(_isBlock);
}

std::string InputBlocker::GetPath() const
{
    // Collected from this node upwards, then joined in reverse: Button, Panel, Root becomes
    // Root/Panel/Button.
    std::vector<std::string> names;
    for (Engine::Ref<Engine::Transform> at = GetTransform(); at; at = at->Parent()) names.push_back(at->Name());
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) path += '/';
        path += *name;
    }
    return path;
}

void InputBlocker::OnEnable() { SetBlock(_isBlock); }

void InputBlocker::OnDisable() { SetBlock(false); }

// Harmless after OnDisable has already withdrawn the id, since erasing an absent id changes
// nothing.
void InputBlocker::OnDestroy() { SetBlock(false); }

void InputBlocker::OnUpdate()
{
    if (!_isBlock) {
        _lastBlockTime = 0.0f;
        return;
    }
    if (!autoBlockAlarm) return;
    const float now = Engine::Time::RealTimeSinceStartup();
    // Zero means no interval is running, so the first blocked frame stamps the start and measures
    // 0 seconds.
    if (_lastBlockTime == 0.0f) _lastBlockTime = now;
    const float blockedTime = now - _lastBlockTime;
    if (blockedTime <= blockAlarmTime) return;
    if (!Engine::InvokeIfSet(blockAlarmHandler, GetPath(), blockedTime)) {
        Engine::Log::Error(fmt::format("The Input has been blocked for {0} seconds! {1}", blockedTime, GetPath()));
    }
    _lastBlockTime = now;
    // With the defaults the alarm comes after 20 seconds, then after a further 50, then 125. The
    // reported time covers the current interval, not the whole block.
    blockAlarmTime *= blockAlarmFactor;
}

void InputBlocker::SetBlock(bool isBlock)
{
    const int32_t id = InstanceID();
    if (isBlock) {
        const bool added = _sBlockCounter.insert(id).second;
        // If A and then B block, only A's insert brings the size to 1 and applies the block. If A
        // then stops, B's id remains and nothing is lifted until B stops too.
        if (added && _sBlockCounter.size() == 1) ApplyGlobalBlock();
    } else if (_sBlockCounter.erase(id) > 0 && _sBlockCounter.empty()) {
        LiftGlobalBlock();
    }
}

void InputBlocker::ApplyGlobalBlock()
{
    Input::SetDisableInput(true);
    DisableUIEventSystems();
    Engine::InvokeIfSet(onBlockHandler, true);
}

void InputBlocker::LiftGlobalBlock()
{
    Input::SetDisableInput(false);
    EnableUIEventSystems();
    Engine::InvokeIfSet(onBlockHandler, false);
}

void InputBlocker::DisableUIEventSystems()
{
    // A filled list means those systems are still held disabled; overwriting it would lose track
    // of which ones to enable again.
    if (!_cachedUIEventSystems.empty()) return;
    // Disabling one takes it out of the enabled list: work on a copy.
    _cachedUIEventSystems = Engine::UI::EventSystem::EnabledEventSystems();
    for (const Engine::Ref<Engine::UI::EventSystem>& system : _cachedUIEventSystems) {
        if (system) system->Enabled(false);
    }
}

void InputBlocker::EnableUIEventSystems()
{
    // Moved to a local first, so the shared list is already empty if enabling a system leads to a
    // new block.
    std::vector<Engine::Ref<Engine::UI::EventSystem>> systems = std::move(_cachedUIEventSystems);
    _cachedUIEventSystems.clear();
    for (const Engine::Ref<Engine::UI::EventSystem>& system : systems) {
        if (system) system->Enabled(true);
    }
}

}  // namespace Common
