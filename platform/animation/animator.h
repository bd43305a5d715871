#pragma once
// Animator: plays the states of an AnimatorController on its scene node.
//
// Playing: Play(state) asks for a state; it becomes current at the next
// evaluation, which first applies it (at the asked normalized time), then
// advances the state by deltaTime × speed, writes the clip's property curves
// into the property block of the node's first renderer (the pose; enabled
// or not) and fires the clip's events whose times the advance passed.
// Update(0) therefore makes a state asked for current and applies its pose,
// and fires nothing. Without a Play the controller's entry state
// plays from time 0.
//
// Evaluation: every enabled animator on an active node is evaluated once
// per frame in the engine's animation phase (before OnAfterAnimation), by
// the scaled frame time, or the unscaled one in UnscaledTime update mode.
// Update(deltaTime) evaluates at once, also while the animator is disabled
// (a disabled animator is not advanced by the frames: it pauses and keeps
// its state).
//
// Time: a state's time runs on past its clip's length (normalized time 2.5
// is the middle of the third loop, or the held last pose of a clip that does
// not loop). A negative speed plays backwards. Events fire for the clip
// times in (previous time, current time] of each evaluation, wrapping across
// loop ends (an event at time 0 fires at each wrap, not at the start), each
// at most once per evaluation however far it advanced; playing backwards the
// window is [current, previous). They call the named message handlers of the
// node's components with their argument; events without a handler are
// dropped. A listener may destroy the animator or the node, play another
// state or evaluate again: the rest of that evaluation's events are then
// dropped.
//
// Bad input (a warning, nothing changes): a NaN or infinite speed, delta
// time or normalized time; an unknown state; an unknown parameter or one of
// another type (reads give 0 / false).
//
// Root motion, culling and update-mode physics are stored for the game
// code; headless, nothing is culled and AnimatePhysics runs with the frames.
//
// Lifetime: a component. Threading: main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"
#include "platform/engine/component.h"

namespace Engine {

enum class AnimatorCullingMode : int32_t { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };
enum class AnimatorUpdateMode : int32_t { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

// The current state of a layer; all zero while none is current.
struct AnimatorStateInfo {
    int32_t shortNameHash = 0;
    float normalizedTime = 0.0f;  // state time / clip length (whole part: loops done)
    float length = 0.0f;          // the clip's length in seconds
    float speed = 0.0f;           // the animator's speed
    bool loop = false;

    bool IsName(std::string_view name) const;
};

struct AnimatorClipInfo {
    Ref<AnimationClip> clip;
    float weight = 0.0f;
};

class Animator : public Component {
    ENGINE_TYPE(Animator, "Engine.Animator", Component)

public:
    Animator();
    ~Animator() override;

    // The CRC-32 of the name's UTF-8 bytes, as an int32: the id of state and
    // parameter names.
    static int32_t StringToHash(std::string_view name);

    const Ref<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // A new controller drops the current state and parameter values.
    void runtimeAnimatorController(Ref<AnimatorController> controller);

    float speed() const { return speed_; }
    void speed(float speed);
    bool applyRootMotion() const { return applyRootMotion_; }
    void applyRootMotion(bool apply) { applyRootMotion_ = apply; }
    AnimatorCullingMode cullingMode() const { return cullingMode_; }
    void cullingMode(AnimatorCullingMode mode) { cullingMode_ = mode; }
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void updateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }

    // Asks for a state of layer 0 (-1 also means layer 0), from a normalized
    // time (0 the start, 1 the end of the clip).
    void Play(std::string_view stateName, int32_t layer = 0, float normalizedTime = 0.0f);
    void Play(int32_t stateNameHash, int32_t layer = 0, float normalizedTime = 0.0f);
    // Evaluates now by deltaTime seconds (times the speed).
    void Update(float deltaTime);

    bool HasState(int32_t layer, int32_t stateNameHash) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer) const;
    // The clips playing now on the layer (the current state's, weight 1).
    void GetCurrentAnimatorClipInfo(int32_t layer, std::vector<AnimatorClipInfo>& clips) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int32_t layer) const;

    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    int32_t GetInteger(std::string_view name) const;
    void SetInteger(std::string_view name, int32_t value);
    bool GetBool(std::string_view name) const;
    void SetBool(std::string_view name, bool value);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Registry;

    // One parameter's value; the controller's parameter says which member.
    struct ParameterValue {
        float f = 0.0f;
        int32_t i = 0;
        bool b = false;
    };

    bool IsKnownLayer(int32_t layer, std::string_view call) const;
    void PlayState(int32_t stateNameHash, std::string_view shownName, int32_t layer, float normalizedTime);
    // The parameter of that name and type, or null (with a warning).
    ParameterValue* FindParameter(std::string_view name, AnimatorControllerParameterType type, std::string_view call);
    const ParameterValue* FindParameter(std::string_view name, AnimatorControllerParameterType type,
                                        std::string_view call) const;
    template <class V>
    V ReadParameter(std::string_view name, AnimatorControllerParameterType type, V ParameterValue::*member,
                    std::string_view call) const;
    template <class V>
    void WriteParameter(std::string_view name, AnimatorControllerParameterType type, V ParameterValue::*member,
                        V value, std::string_view call);
    // The clip position of a state time: within 0..length.
    double ClipPosition(double stateTime) const;
    void ApplyPose(double position);
    // Fires the events passed going from `from` to `to`; stops when a
    // listener ends the evaluation `pass`.
    void FireEvents(double from, double to, uint64_t pass);

    Ref<AnimatorController> controller_;
    float speed_ = 1.0f;
    bool applyRootMotion_ = false;
    AnimatorCullingMode cullingMode_ = AnimatorCullingMode::AlwaysAnimate;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;

    // The current state.
    bool hasState_ = false;
    int32_t stateHash_ = 0;
    Ref<AnimationClip> clip_;
    double time_ = 0.0;  // seconds since the state began (unbounded)

    // The state asked for, applied at the next evaluation.
    bool pending_ = false;
    int32_t pendingHash_ = 0;
    Ref<AnimationClip> pendingClip_;
    float pendingNormalizedTime_ = 0.0f;

    // Counts evaluations and plays: an event dispatch stops when it moved.
    uint64_t generation_ = 0;
    mutable std::vector<ParameterValue> parameters_;
};

}  // namespace Engine
