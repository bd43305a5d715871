#include "platform/animation/animator_controller.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/animation/animator.h"
#include "platform/core/log.h"

namespace Engine {

bool AnimatorController::Refuses(std::string_view kind, const std::string& name, bool taken) const
{
    if (name.empty()) {
        Log::Warning(fmt::format("AnimatorController \"{}\": a {} without a name was refused", Name(), kind));
        return true;
    }
    if (taken) {
        Log::Warning(fmt::format("AnimatorController \"{}\": a second {} named \"{}\" was refused", Name(), kind, name));
        return true;
    }
    return false;
}

bool AnimatorController::AddState(std::string name, Ref<AnimationClip> clip)
{
    const int32_t hash = Animator::StringToHash(name);
    if (Refuses("state", name, FindState(hash) != nullptr)) return false;
    states_.push_back(AnimatorState{std::move(name), hash, std::move(clip)});
    return true;
}

const AnimatorState* AnimatorController::FindState(int32_t nameHash) const
{
    auto it = std::find_if(states_.begin(), states_.end(),
                           [nameHash](const AnimatorState& state) { return state.nameHash == nameHash; });
    return it == states_.end() ? nullptr : &*it;
}

bool AnimatorController::AddParameter(std::string name, AnimatorControllerParameterType type)
{
    const int32_t hash = Animator::StringToHash(name);
    if (Refuses("parameter", name, FindParameter(hash) >= 0)) return false;
    parameters_.push_back(AnimatorControllerParameter{std::move(name), hash, type});
    return true;
}

int32_t AnimatorController::FindParameter(int32_t nameHash) const
{
    auto it = std::find_if(parameters_.begin(), parameters_.end(),
                           [nameHash](const AnimatorControllerParameter& p) { return p.nameHash == nameHash; });
    return it == parameters_.end() ? -1 : static_cast<int32_t>(it - parameters_.begin());
}

}  // namespace Engine
