#pragma once
// AnimatorHelper: drives the Animator on its node (layer 0) for game code:
// plays states, sets and reads parameters, and turns the animation events
// "OnActionInt", "OnActionString", "OnCompleteActionInt" and
// "OnCompleteActionString" (called by clips by function name) into the four
// callbacks below. The completion events first disable the animator when
// `IsAutoDisableAnim`, then run the completion callback.
//
// TryPlayWithCompleteAction plays a state only when one of its clips
// carries the matching completion event ("OnCompleteActionString" for the
// text form, "OnCompleteActionInt" for the int form): the state is played
// and made current at once (the animator advanced by 0 s); without such an
// event (or for an unknown state) the animator is stopped, nothing is
// installed and the answer is false. Otherwise it installs a one-shot
// completion callback: when the event fires, the callback field is cleared,
// then the caller's callback (when given) runs with the event's argument;
// it may start the next animation from inside itself. Events fire in the
// animator's window: the clip times in (previous, current] of each
// evaluation, once per pass.
//
// The two forms take distinct callback types (IntAction, StringAction);
// pass `AnimatorHelper::IntAction{}` or `StringAction{}` for none.
// Callbacks are Engine::Delegates: a callback may replace or clear any of
// the four fields, destroy the node or throw (the event dispatch logs it
// and goes on) while it runs.
//
// The animator is the one on the node when the helper is created, looked
// up again while there is none. Without one, Stop and the setters do
// nothing, the getters answer 0 / false, the plays answer false.
//
// Lifetime: a scene component; the callbacks are not stored with the asset
// and persist until replaced or cleared. Threading: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/delegate.h"
#include "platform/engine/component.h"
#include "platform/engine/component_messages.h"
#include "platform/engine/type.h"

class AnimatorHelper : public Engine::Component {
    ENGINE_TYPE(AnimatorHelper, "AnimatorHelper", Engine::Component)

public:
    using IntAction = Engine::Delegate<void(int32_t)>;
    using StringAction = Engine::Delegate<void(const std::string&)>;

    static constexpr std::string_view kOnActionInt = "OnActionInt";
    static constexpr std::string_view kOnActionString = "OnActionString";
    static constexpr std::string_view kOnCompleteActionInt = "OnCompleteActionInt";
    static constexpr std::string_view kOnCompleteActionString = "OnCompleteActionString";

    static void DeclareMessages(Engine::MessageTable<AnimatorHelper>& messages);

    AnimatorHelper() = default;

    // A completion event disables the animator.
    bool IsAutoDisableAnim = true;
    IntAction OnActionIntCallback;
    StringAction OnActionStringCallback;
    IntAction OnCompleteActionIntCallback;
    StringAction OnCompleteActionStringCallback;

    // Clears the four callbacks.
    void CleanCallbacks();
    // Enables the animator and plays the state on layer 0 from the
    // normalized time.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    // Disables the animator.
    void Stop();
    void EnableAnimator(bool flag);
    // Advances the animator by deltaTime now.
    void UpdateAnimator(float deltaTime);
    void SetAnimationSpeed(float speed);
    void SetApplyRootMotion(bool state);
    bool GetApplyRootMotion();
    void SetCullMode(Engine::AnimatorCullingMode cullingMode);
    void SetUpdateMode(Engine::AnimatorUpdateMode updateMode);

    int32_t GetAnimateInteger(std::string_view key);
    bool GetAnimateBool(std::string_view key);
    float GetAnimateFloat(std::string_view key);
    // Each enables the animator, then sets the parameter.
    void SetAnimateInteger(std::string_view key, int32_t value);
    void SetAnimateFloat(std::string_view key, float value);
    void SetAnimateBool(std::string_view key, bool value);

    // Whether layer 0 has the state.
    bool HasState(std::string_view stateName);
    // Whether a clip playing now on layer 0 has an event calling callbackName.
    bool HasEventCallbackInCurrentState(std::string_view callbackName);

    bool TryPlayWithCompleteAction(std::string_view stateName, StringAction callback, float normalizedTime = 0.0f);
    bool TryPlayWithCompleteAction(std::string_view stateName, IntAction callback, float normalizedTime = 0.0f);

protected:
    void OnCreate() override;

private:
    void OnActionInt(int32_t param);
    void OnActionString(const std::string& param);
    void OnCompleteActionInt(int32_t param);
    void OnCompleteActionString(const std::string& param);

    // The animator, looked up again while there is none.
    Engine::Animator* Controller();
    void DisableOnCompletion();
    // Plays the state and answers whether a current clip calls eventName;
    // stops the animator when none does.
    bool TryPlayIfCallbackExist(std::string_view stateName, std::string_view eventName, float normalizedTime);
    template <class Action>
    bool TryPlayOnce(std::string_view stateName, std::string_view eventName, float normalizedTime, Action callback,
                     Action AnimatorHelper::*field);

    Engine::Ref<Engine::Animator> _animator;
    // Reused by HasEventCallbackInCurrentState, which calls out to nothing.
    std::vector<Engine::AnimatorClipInfo> clips_;
};
