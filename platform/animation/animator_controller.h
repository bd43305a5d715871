#pragma once
// AnimatorController: the asset an Animator plays: named states, each
// playing one clip, and the parameters the animator keeps values for. It has
// one layer (layer 0); the first state added is the entry state, which an
// animator plays when nothing else was asked for.
//
// States are found by the hash of their name (Animator::StringToHash).
// Parameters are typed (float, int, bool) and start at 0 / false in each
// animator. Adding a state or parameter whose name is empty or already used
// is refused with a warning.
//
// Lifetime: an engine object (NewObject / Destroy); animators hold theirs.
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/engine/object.h"
#include "platform/engine/type.h"

namespace Engine {

struct AnimatorState {
    std::string name;
    int32_t nameHash = 0;
    Ref<AnimationClip> clip;  // none: the state plays nothing (an empty pose)
};

enum class AnimatorControllerParameterType : int32_t { Float = 1, Int = 3, Bool = 4 };

struct AnimatorControllerParameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
};

class AnimatorController : public Object {
    ENGINE_TYPE(AnimatorController, "Engine.AnimatorController", Object)

public:
    AnimatorController() = default;

    // False (with a warning) when refused.
    bool AddState(std::string name, Ref<AnimationClip> clip);
    const std::vector<AnimatorState>& states() const { return states_; }
    // The state of that name hash, or null.
    const AnimatorState* FindState(int32_t nameHash) const;

    bool AddParameter(std::string name, AnimatorControllerParameterType type);
    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    // The index of the parameter of that name hash in parameters(), or -1.
    int32_t FindParameter(int32_t nameHash) const;

private:
    bool Refuses(std::string_view kind, const std::string& name, bool taken) const;

    std::vector<AnimatorState> states_;
    std::vector<AnimatorControllerParameter> parameters_;
};

}  // namespace Engine
