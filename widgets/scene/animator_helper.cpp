/*
 * Wraps the node's Animator so that callers need no null checks, and routes clip events to
 * replaceable callbacks. Every animator access goes through Controller, which finds the component
 * or yields null. A play with a completion action runs in a fixed order: check the state, play it,
 * evaluate it by zero seconds, look for the event in the current clips, then install the callback.
 * When the event later arrives as a message, the animator is disabled if so configured and the
 * installed closure removes itself before calling the caller's code.
 */
#include "widgets/scene/animator_helper.h"

#include <utility>

using Engine::Animator;

void AnimatorHelper::DeclareMessages(Engine::MessageTable<AnimatorHelper>& messages)
{
    // The registered names are the function names clips call, and TryPlayWithCompleteAction
    // searches clips for the two completion names, so both uses share the same constants.
    messages.Add(std::string(kOnActionInt), &AnimatorHelper::OnActionInt);
    messages.Add(std::string(kOnActionString), &AnimatorHelper::OnActionString);
    messages.Add(std::string(kOnCompleteActionInt), &AnimatorHelper::OnCompleteActionInt);
    messages.Add(std::string(kOnCompleteActionString), &AnimatorHelper::OnCompleteActionString);
}

void AnimatorHelper::OnCreate() { _animator = GetComponent<Animator>(); }

Animator* AnimatorHelper::Controller()
{
    // An empty reference triggers a new lookup on every call, so an animator added after OnCreate
    // is still found.
    if (!_animator) _animator = GetComponent<Animator>();
    return _animator ? _animator.Get() : nullptr;
}

void AnimatorHelper::CleanCallbacks()
{
    OnActionIntCallback = nullptr;
    OnActionStringCallback = nullptr;
    OnCompleteActionIntCallback = nullptr;
    OnCompleteActionStringCallback = nullptr;
}

void AnimatorHelper::Play(std::string_view stateName, float normalizedTime)
{
    Animator* animator = Controller();
    if (!animator) return;
    // Enabling comes first because Stop or a completion event may have left the animator disabled.
    animator->Enabled(true);
    animator->Play(stateName, 0, normalizedTime);
}

void AnimatorHelper::Stop() { EnableAnimator(false); }

void AnimatorHelper::EnableAnimator(bool flag)
{
    if (Animator* animator = Controller()) animator->Enabled(flag);
}

void AnimatorHelper::UpdateAnimator(float deltaTime)
{
    if (Animator* animator = Controller()) animator->Update(deltaTime);
}

void AnimatorHelper::SetAnimationSpeed(float speed)
{
    if (Animator* animator = Controller()) animator->speed(speed);
}

void AnimatorHelper::SetApplyRootMotion(bool state)
{
    if (Animator* animator = Controller()) animator->applyRootMotion(state);
}

bool AnimatorHelper::GetApplyRootMotion()
{
    Animator* animator = Controller();
    return animator && animator->applyRootMotion();
}

void AnimatorHelper::SetCullMode(Engine::AnimatorCullingMode cullingMode)
{
    if (Animator* animator = Controller()) animator->cullingMode(cullingMode);
}

void AnimatorHelper::SetUpdateMode(Engine::AnimatorUpdateMode updateMode)
{
    if (Animator* animator = Controller()) animator->updateMode(updateMode);
}

int32_t AnimatorHelper::GetAnimateInteger(std::string_view key)
{
    Animator* animator = Controller();
    return animator ? animator->GetInteger(key) : 0;
}

bool AnimatorHelper::GetAnimateBool(std::string_view key)
{
    Animator* animator = Controller();
    return animator && animator->GetBool(key);
}

float AnimatorHelper::GetAnimateFloat(std::string_view key)
{
    Animator* animator = Controller();
    return animator ? animator->GetFloat(key) : 0.0f;
}

void AnimatorHelper::SetAnimateInteger(std::string_view key, int32_t value)
{
    if (Animator* animator = Controller()) {
        // Setting a parameter also undoes an earlier Stop, so the new value can drive transitions;
        // the float and bool setters do the same.
        animator->Enabled(true);
        animator->SetInteger(key, value);
    }
}

void AnimatorHelper::SetAnimateFloat(std::string_view key, float value)
{
    if (Animator* animator = Controller()) {
        animator->Enabled(true);
        animator->SetFloat(key, value);
    }
}

void AnimatorHelper::SetAnimateBool(std::string_view key, bool value)
{
    if (Animator* animator = Controller()) {
        animator->Enabled(true);
        animator->SetBool(key, value);
    }
}

bool AnimatorHelper::HasState(std::string_view stateName)
{
    Animator* animator = Controller();
    // Layer 0 is the layer Play uses, so a positive answer here applies to a later Play of the
    // same name.
    return animator && animator->HasState(0, Animator::StringToHash(stateName));
}

bool AnimatorHelper::HasEventCallbackInCurrentState(std::string_view callbackName)
{
    Animator* animator = Controller();
    if (!animator) return false;
    // With blended clips the list can hold several entries; one carrying the event is enough.
    animator->GetCurrentAnimatorClipInfo(0, clips_);
    bool found = false;
    for (const Engine::AnimatorClipInfo& info : clips_) {
        if (info.clip && info.clip->HasEvent(callbackName)) found = true;
    }
    // Emptying the list drops its clip entries but keeps the vector's capacity for the next query.
    clips_.clear();
    return found;
}

bool AnimatorHelper::TryPlayIfCallbackExist(std::string_view stateName, std::string_view eventName,
                                            float normalizedTime)
{
    Animator* animator = Controller();
    if (!animator) return false;
    // An unknown state would leave the current one playing, whose clip may
    // carry the event: it answers false like a state without the event.
    if (HasState(stateName)) {
        Play(stateName, normalizedTime);
        // Play alone does not make the new state current; this zero-length evaluation does,
        // without advancing time. Without it the next line would inspect the clips of the previous
        // state.
        animator->Update(0.0f);
        if (HasEventCallbackInCurrentState(eventName)) return true;
    }
    // Reached both for an unknown state and for one that started but lacks the event, so a failed
    // attempt also ends whatever was playing before.
    Stop();
    return false;
}

template <class Action>
bool AnimatorHelper::TryPlayOnce(std::string_view stateName, std::string_view eventName, float normalizedTime,
                                 Action callback, Action AnimatorHelper::*field)
{
    // Failure returns before the field is touched, so a completion callback installed earlier
    // stays in place even though the animator has been stopped.
    if (!TryPlayIfCallbackExist(stateName, eventName, normalizedTime)) return false;
    // The closure is stored inside this helper, so a strong reference would form a cycle that
    // keeps the helper alive.
    Engine::WeakRef<AnimatorHelper> self = Engine::Ref<AnimatorHelper>(this);
    // The member pointer selects which completion field is filled and later cleared, letting one
    // template serve the int and string forms. The closure is installed even when the caller
    // passed no callback; it then just clears itself, replacing any older callback.
    this->*field = [self, callback = std::move(callback), field](const auto& param) {
        // The delegate keeps this closure alive while it runs: clear the
        // field first, then call the caller's callback through a local.
        const Action local = callback;
        // Clearing before the call lets the callback start another TryPlayWithCompleteAction: the
        // closure that call installs would be wiped if the clearing came afterwards. If the helper
        // no longer exists, only the clearing is skipped.
        if (Engine::Ref<AnimatorHelper> helper = self.Lock()) (*helper).*field = nullptr;
        if (local) local(param);
    };
    return true;
}

bool AnimatorHelper::TryPlayWithCompleteAction(std::string_view stateName, StringAction callback,
                                               float normalizedTime)
{
    return TryPlayOnce(stateName, kOnCompleteActionString, normalizedTime, std::move(callback),
                       &AnimatorHelper::OnCompleteActionStringCallback);
}

bool AnimatorHelper::TryPlayWithCompleteAction(std::string_view stateName, IntAction callback, float normalizedTime)
{
    return TryPlayOnce(stateName, kOnCompleteActionInt, normalizedTime, std::move(callback),
                       &AnimatorHelper::OnCompleteActionIntCallback);
}

void AnimatorHelper::OnActionInt(int32_t param)
{
    if (OnActionIntCallback) OnActionIntCallback(param);
}

void AnimatorHelper::OnActionString(const std::string& param)
{
    if (OnActionStringCallback) OnActionStringCallback(param);
}

void AnimatorHelper::DisableOnCompletion()
{
    if (IsAutoDisableAnim) EnableAnimator(false);
}

void AnimatorHelper::OnCompleteActionInt(int32_t param)
{
    // Disabling must precede the callback. A callback that plays the next state enables the
    // animator again, and the reverse order would switch that new animation off at once.
    DisableOnCompletion();
    if (OnCompleteActionIntCallback) OnCompleteActionIntCallback(param);
}

void AnimatorHelper::OnCompleteActionString(const std::string& param)
{
    DisableOnCompletion();
    if (OnCompleteActionStringCallback) OnCompleteActionStringCallback(param);
}
