#pragma once
// InputBlocker: a scene component that freezes all player input while it
// blocks (its isBlock wish, while it is active and enabled): the Input
// facade reports no input and every enabled UI event system is disabled,
// so neither polled input nor pointer events reach the game. Blockers
// share one process-wide block: it is applied when the first one starts
// blocking and lifted when the last one stops, whichever that is.
//
// Applying the block disables the enabled event systems and keeps the
// list of them with the block (not with the blocker that applied it, which
// may be gone by the time the block is lifted); lifting enables those again,
// skipping any destroyed since. The blocker that applies (lifts) the block
// has its onBlockHandler called with true (false).
//
// isBlock is stored always; it takes effect only while the component is
// active and enabled (enabling applies the stored wish, disabling or
// destroying withdraws it, keeping the wish).
//
// Long blocks: every frame a blocker that blocks with autoBlockAlarm checks
// how long the current alarm interval has lasted (real time); past
// blockAlarmTime it calls blockAlarmHandler (path, seconds) or logs the
// error "The Input has been blocked for {0} seconds! {1}", starts a new
// interval and multiplies blockAlarmTime by blockAlarmFactor (kept after
// the block ends).
//
// Threading: main thread only. The block and its lists are process-wide; a
// test reset empties them.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/event_system.h"

namespace Common {

class InputBlocker : public Engine::Component {
    ENGINE_TYPE(InputBlocker, "Common.InputBlocker", Engine::Component)

public:
    using BlockAlarmHandler = std::function<void(const std::string& nodePath, float blockedTime)>;
    using OnBlockHandler = std::function<void(bool isBlock)>;

    InputBlocker() = default;

    bool autoBlockAlarm = true;
    // Seconds of real time.
    float blockAlarmTime = 20.0f;
    float blockAlarmFactor = 2.5f;
    // Replaces the alarm's log line when set.
    BlockAlarmHandler blockAlarmHandler;
    // Told when this component applies (true) or lifts (false) the block.
    OnBlockHandler onBlockHandler;

    bool isBlock() const { return _isBlock; }
    // Stores a changed wish; applies it while active and enabled.
    void isBlock(bool value);

    // The names of the node and its ancestors, root first, joined by "/".
    std::string GetPath() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void SetBlock(bool isBlock);
    void ApplyGlobalBlock();
    void LiftGlobalBlock();
    static void DisableUIEventSystems();
    static void EnableUIEventSystems();

    // Instance ids of the blockers that block. (Both lists are never
    // destroyed, so no exit-time destructor order can bite.)
    static std::set<int32_t>& _sBlockCounter;
    // The event systems the block disabled.
    static std::vector<Engine::Ref<Engine::UI::EventSystem>>& _cachedUIEventSystems;
    static const bool testResetRegistered_;

    bool _isBlock = false;
    // Real time the current alarm interval started; 0 while not blocking.
    float _lastBlockTime = 0.0f;
};

}  // namespace Common
