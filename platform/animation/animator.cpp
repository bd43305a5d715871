/*
 * Advances animators from a frame hook or a direct Update call. OnEnable and OnDisable maintain
 * the registry that the hook walks; Play only records a request. Update adopts that request, moves
 * time_, writes the pose and then passes the covered interval to FireEvents. generation_ ties
 * these together: a new controller, an accepted play and an accepted evaluation each raise it, and
 * an event dispatch that sees it changed stops.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"
#include "platform/render/renderer.h"

namespace Engine {

// The enabled animators in creation order, and the animation-phase hook that
// evaluates them (installed on first need and again after a test reset,
// which removes every hook). The pass walks a snapshot of plain pointers,
// reused with its capacity; each animator is evaluated only after it was
// found again among the enabled ones (which hold a reference to it), so one
// disabled or destroyed by an earlier animator's listener is passed over.
struct Animator::Registry {
    // The id is stored beside the pointer so that a lookup need not read through the pointer,
    // which may be stale by then.
    struct Entry {
        Animator* animator;
        int32_t instanceId;
    };

    std::vector<Ref<Animator>> enabled;  // sorted by instance id
    std::vector<Entry> snapshot;
    bool hookInstalled = false;

    static Registry& Instance()
    {
        // Created on first call, so the static initializer of kResetRegistered can reach it, and
        // not deleted, so it stays usable during program exit.
        static Registry& registry = *new Registry();
        return registry;
    }

    // Defined after the struct: its initializer calls Instance(), which needs
    // the complete type.
    static const bool kResetRegistered;

    // Returns the first animator whose id is not below the given one. That may be a different
    // animator or end(), so callers compare the result before using it as a match.
    std::vector<Ref<Animator>>::iterator Find(int32_t instanceId)
    {
        return std::lower_bound(enabled.begin(), enabled.end(), instanceId,
                                [](const Ref<Animator>& a, int32_t id) { return a.Get()->InstanceID() < id; });
    }

    void Add(Animator& animator)
    {
        // The hook stays installed when the last animator leaves; the pass then walks an empty
        // list.
        if (!hookInstalled) {
            hookInstalled = true;
            FrameLoop::AddFrameHook(FramePhase::Animation, [] { Instance().Evaluate(); });
        }
        enabled.insert(Find(animator.InstanceID()), Ref<Animator>(&animator));
    }

    void Remove(Animator& animator)
    {
        auto it = Find(animator.InstanceID());
        if (it != enabled.end() && it->Get() == &animator) enabled.erase(it);
    }

    void Evaluate()
    {
        // Listeners can enable and disable animators during the pass, which would invalidate
        // iterators into `enabled`. An animator enabled meanwhile is not in the snapshot and waits
        // for the next pass.
        for (const Ref<Animator>& animator : enabled) snapshot.push_back(Entry{animator.Get(), animator->InstanceID()});
        for (const Entry& entry : snapshot) {
            auto it = Find(entry.instanceId);
            // Only the pointer's value is compared here. It is dereferenced after the match, when
            // `enabled` is known to hold a reference to that animator.
            if (it == enabled.end() || it->Get() != entry.animator) continue;
            Animator& animator = *entry.animator;
            if (!animator.IsActiveAndEnabled()) continue;
            animator.Update(animator.updateMode_ == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDeltaTime()
                                                                                    : Time::DeltaTime());
        }
        snapshot.clear();
    }
};

// The comma expression registers the reset during static initialization and then yields true.
const bool Animator::Registry::kResetRegistered = (RegisterTestReset("animation.animators",
                                                                     [] {
                                                                         Registry& registry = Instance();
                                                                         registry.enabled.clear();
                                                                         registry.snapshot.clear();
                                                                         // Without this the next Add would take the removed
                                                                         // hook for installed, and frames would no longer
                                                                         // advance the animators.
                                                                         registry.hookInstalled = false;
                                                                     }),
                                                   true);

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Pushes one byte value through eight steps of the reflected CRC-32 polynomial. For i =
        // 128, seven shifts leave 1, and the eighth step gives 0xEDB88320 itself.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

int32_t Animator::StringToHash(std::string_view name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : name) crc = kCrcTable[(crc ^ static_cast<uint8_t>(c)) & 0xFFu] ^ (crc >> 8);
    // The cast keeps the bit pattern, so hashes can be negative: "123456789" has CRC 0xCBF43926,
    // returned as -873187034.
    return static_cast<int32_t>(crc ^ 0xFFFFFFFFu);
}

bool AnimatorStateInfo::IsName(std::string_view name) const
{
    // Hash 0 is also what an info without a current state carries, so it is excluded before
    // comparing; otherwise a name hashing to 0 would match it.
    return shortNameHash != 0 && shortNameHash == Animator::StringToHash(name);
}

Animator::Animator() = default;

Animator::~Animator() = default;

// Enabling and disabling touch only the registry, so the current state, its time and a pending
// play survive a pause.
void Animator::OnEnable() { Registry::Instance().Add(*this); }

void Animator::OnDisable() { Registry::Instance().Remove(*this); }

void Animator::runtimeAnimatorController(Ref<AnimatorController> controller)
{
    // Assigning the same controller again does not restart the state or clear parameters.
    if (controller == controller_) return;
    controller_ = std::move(controller);
    hasState_ = false;
    pending_ = false;
    clip_ = {};
    pendingClip_ = {};
    // Values are stored by the controller's parameter index, so they would be attached to the
    // wrong names under another controller.
    parameters_.clear();
    ++generation_;
}

void Animator::speed(float speed)
{
    // time_ accumulates, so a single NaN or infinite step would spoil every later position. Zero
    // and negative speeds are accepted.
    if (!std::isfinite(speed)) {
        Log::Warning(fmt::format("Animator on \"{}\": speed {} refused, it must be finite", Name(), speed));
        return;
    }
    speed_ = speed;
}

bool Animator::IsKnownLayer(int32_t layer, std::string_view call) const
{
    if (layer == 0 || layer == -1) return true;
    Log::Warning(fmt::format("Animator on \"{}\": {} on layer {}: the controller has only layer 0", Name(), call, layer));
    return false;
}

void Animator::Play(std::string_view stateName, int32_t layer, float normalizedTime)
{
    PlayState(StringToHash(stateName), fmt::format("\"{}\"", stateName), layer, normalizedTime);
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    PlayState(stateNameHash, fmt::format("with name hash {}", stateNameHash), layer, normalizedTime);
}

// Both Play overloads end here; shownName serves only the warnings. An unknown layer or state
// returns before any member is written, so an earlier pending request stays. A second accepted
// request before the next evaluation replaces the first.
void Animator::PlayState(int32_t stateNameHash, std::string_view shownName, int32_t layer, float normalizedTime)
{
    if (!IsKnownLayer(layer, "Play")) return;
    const AnimatorState* state = controller_ ? controller_->FindState(stateNameHash) : nullptr;
    if (!state) {
        Log::Warning(fmt::format("Animator on \"{}\": no state {} to play; nothing plays", Name(), shownName));
        return;
    }
    // Unlike the refusals above, this one does not cancel the play: the state is still requested,
    // from its start.
    if (!std::isfinite(normalizedTime)) {
        Log::Warning(fmt::format("Animator on \"{}\": normalized time {} for state {} refused; it starts at 0", Name(),
                                 normalizedTime, shownName));
        normalizedTime = 0.0f;
    }
    pending_ = true;
    pendingHash_ = state->nameHash;
    pendingClip_ = state->clip;
    pendingNormalizedTime_ = normalizedTime;
    // Ends an event dispatch in progress when a listener calls Play.
    ++generation_;
}

void Animator::Update(float deltaTime)
{
    if (!IsAlive()) return;
    if (!std::isfinite(deltaTime)) {
        Log::Warning(fmt::format("Animator on \"{}\": delta time {} refused, it must be finite", Name(), deltaTime));
        return;
    }
    // Taken after the checks, so a refused delta time does not cut off a running dispatch. A
    // nested Update from a listener takes a higher number, which makes the outer dispatch stop.
    const uint64_t pass = ++generation_;
    if (pending_) {
        pending_ = false;
        hasState_ = true;
        stateHash_ = pendingHash_;
        clip_ = std::move(pendingClip_);
        // Converts the normalized time to seconds: 0.25 in a clip of 4 seconds starts at 1.0. A
        // state without a clip starts at 0.
        time_ = clip_ ? static_cast<double>(pendingNormalizedTime_) * clip_->length() : 0.0;
    } else if (!hasState_ && controller_ && !controller_->states().empty()) {
        const AnimatorState& entry = controller_->states().front();
        hasState_ = true;
        stateHash_ = entry.nameHash;
        clip_ = entry.clip;
        time_ = 0.0;
    }
    // A state without a clip remains current, but its time does not move.
    if (!hasState_ || !clip_) return;
    const double from = time_;
    time_ += static_cast<double>(deltaTime) * speed_;
    ApplyPose(ClipPosition(time_));
    // The pose is written first, so listeners find it in place for the new time. Firing must stay
    // the last step: a listener may destroy this animator, and the reference FireEvents holds ends
    // when it returns, so no member may be touched afterwards.
    if (time_ != from && !clip_->events().empty()) FireEvents(from, time_, pass);
}

// Needs a clip. With length 2, a looping clip maps 5 to 1 and -0.5 to 1.5, because floor rounds
// down for negative times too; a time of exactly 2 maps to 0. A clip that does not loop maps 5 to
// 2 and -0.5 to 0. The early return for length 0 avoids a division by zero.
double Animator::ClipPosition(double stateTime) const
{
    const double length = clip_->length();
    if (length <= 0.0) return 0.0;
    if (!clip_->isLooping()) return std::clamp(stateTime, 0.0, length);
    return stateTime - std::floor(stateTime / length) * length;
}

void Animator::ApplyPose(double position)
{
    const std::vector<AnimatedProperty>& properties = clip_->properties();
    // Without properties or a renderer only the pose is skipped; time has already advanced and
    // Update still fires events.
    if (properties.empty()) return;
    const Ref<Renderer> renderer = GetComponent<Renderer>();
    if (!renderer) return;
    // One scratch block for every animator; it keeps its storage, so a
    // steady pose allocates nothing. Never destroyed, like the engine's
    // other process-wide state.
    static MaterialPropertyBlock& block = *new MaterialPropertyBlock();
    // The clip's values are set on top of the block obtained from the renderer, and the result is
    // handed back as a whole.
    renderer->GetPropertyBlock(block);
    const auto t = static_cast<float>(position);
    for (const AnimatedProperty& property : properties) {
        if (property.type == AnimatedPropertyType::Float) {
            block.SetFloat(property.propertyId, property.curves[0].Evaluate(t));
        } else {
            // Any type other than Float takes this branch and needs four curves, one per colour
            // channel.
            block.SetColor(property.propertyId, Color(property.curves[0].Evaluate(t), property.curves[1].Evaluate(t),
                                                      property.curves[2].Evaluate(t), property.curves[3].Evaluate(t)));
        }
    }
    renderer->SetPropertyBlock(block);
    // The block is shared, so this animator's values must not remain in it for the next one.
    block.Clear();
}

namespace {

// The events of a clip seen in one direction of play: forward as stored,
// backward mirrored (time t becomes length - t, order reversed), so one
// window rule serves both.
class EventView {
public:
    // Keeps a reference to the list, which therefore has to outlive the view.
    EventView(const std::vector<AnimationEvent>& events, double length, bool backward)
        : events_(events), length_(length), backward_(backward)
    {
    }
    size_t Count() const { return events_.size(); }
    double Time(size_t i) const
    {
        // With length 2 and events at 0.5 and 1.5, the backward view gives 0.5 for the event at
        // 1.5, then 1.5 for the event at 0.5. Times still ascend if the stored ones do. Event must
        // use the same index mapping.
        return backward_ ? length_ - events_[Count() - 1 - i].time : events_[i].time;
    }
    const AnimationEvent& Event(size_t i) const { return backward_ ? events_[Count() - 1 - i] : events_[i]; }

private:
    const std::vector<AnimationEvent>& events_;
    double length_;
    bool backward_;
};

// Calls fire(event) for each event passed going forward from clip position
// `from` by `distance` > 0, in the order they are passed, each at most once;
// stops when fire returns false. Event times outside 0..length never match.
template <class Fire>
void ForEachPassed(const EventView& view, double length, bool looping, double from, double distance, Fire&& fire)
{
    auto inside = [length](double t) { return t >= 0.0 && t <= length; };
    // Covers (low, high], or [low, high] when lowIncluded is set. The result is false once `fire`
    // asked to stop, so that callers skip the second range.
    auto fireRange = [&](double low, double high, bool lowIncluded) {
        for (size_t i = 0; i < view.Count(); ++i) {
            const double t = view.Time(i);
            if (!inside(t) || t > high || (lowIncluded ? t < low : t <= low)) continue;
            if (!fire(view.Event(i))) return false;
        }
        return true;
    };
    if (!looping) {
        fireRange(from, std::min(from + distance, length), false);
        return;
    }
    // From 1.5 in a loop of 2 the ranges are (1.5, 2] and [0, 1.5], which together cover the clip
    // once without overlap, however large the distance is.
    if (distance >= length) {
        // A whole loop or more: every event once, starting after `from`.
        if (fireRange(from, length, false)) fireRange(0.0, from, true);
        return;
    }
    // The window may reach beyond the clip, where `inside` cuts it off. From 1.5 by 1 in a loop of
    // 2, this fires (1.5, 2] and the next line fires [0, 0.5].
    if (!fireRange(from, from + distance, false)) return;
    // Landing exactly on the loop end counts as a wrap and fires an event at 0. The next
    // evaluation starts at position 0 with an open lower bound, so it does not fire that event
    // again.
    if (from + distance >= length) fireRange(0.0, from + distance - length, true);
}

}  // namespace

void Animator::FireEvents(double from, double to, uint64_t pass)
{
    // Listeners may change the clip or destroy this animator: from the first
    // event on, the pass holds the list it walks, the animator and the node
    // (taken only then, as most evaluations pass no event).
    const std::vector<AnimationEvent>& list = clip_->events();
    std::shared_ptr<const std::vector<AnimationEvent>> events;
    Ref<Animator> keep;
    Ref<SceneNode> node;
    auto fire = [&](const AnimationEvent& event) {
        if (!keep) {
            events = clip_->EventList();
            keep = Ref<Animator>(this);
            node = Node();
        }
        node->SendMessage(event.functionName, event.argument);
        // `keep` makes these members readable even after a listener destroyed the animator.
        // Returning false abandons the remaining events.
        return IsAlive() && node && generation_ == pass;
    };
    const double length = clip_->length();
    const bool looping = clip_->isLooping() && length > 0.0;
    // With no length there is no position to travel through, so a window is made up: from -1 by 1
    // gives (-1, 0], which matches events at time 0. Later evaluations start above 0 and do not
    // repeat them while play runs forward.
    if (length <= 0.0) {
        // A single pose: its events fire when play first moves off it.
        if (from <= 0.0 && to > 0.0) ForEachPassed(EventView(list, 0.0, false), 0.0, false, -1.0, 1.0, fire);
        return;
    }
    const bool backward = to < from;
    const EventView view(list, length, backward);
    if (looping) {
        // Mirrored time keeps loop boundaries where they were.
        const double start = backward ? -from : from;
        // Brings the start into 0..length in the view's own time. Playing back from 2.5 to 1.5 in
        // a loop of 2, start is -2.5 and position is 1.5, the mirror of clip time 0.5.
        const double position = start - std::floor(start / length) * length;
        ForEachPassed(view, length, true, position, std::fabs(to - from), fire);
    } else {
        // Clamping keeps a held end pose silent. With length 2, going from 1.8 to 2.3 fires (1.8,
        // 2]; after that both ends clamp to 2 and nothing fires.
        const double a = std::clamp(from, 0.0, length);
        const double b = std::clamp(to, 0.0, length);
        if (a == b) return;
        ForEachPassed(view, length, false, backward ? length - a : a, std::fabs(b - a), fire);
    }
}

// Applies the layer rule of IsKnownLayer without its warning, so asking about an unknown layer
// just answers false.
bool Animator::HasState(int32_t layer, int32_t stateNameHash) const
{
    return (layer == 0 || layer == -1) && controller_ && controller_->FindState(stateNameHash) != nullptr;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) const
{
    AnimatorStateInfo info;
    // Only the current state is reported. After Play the previous state still shows here until the
    // next evaluation.
    if (!IsKnownLayer(layer, "GetCurrentAnimatorStateInfo") || !hasState_) return info;
    info.shortNameHash = stateHash_;
    info.speed = speed_;
    if (clip_) {
        info.length = clip_->length();
        info.loop = clip_->isLooping();
        // State time 5 in a clip of length 2 gives 2.5. A clip without length has no ratio, so it
        // reports 0 until time has moved past 0, then 1.
        if (info.length > 0.0f) {
            info.normalizedTime = static_cast<float>(time_ / info.length);
        } else {
            info.normalizedTime = time_ > 0.0 ? 1.0f : 0.0f;
        }
    }
    return info;
}

void Animator::GetCurrentAnimatorClipInfo(int32_t layer, std::vector<AnimatorClipInfo>& clips) const
{
    // Cleared before the checks, so the caller's old entries do not survive a failed query.
    clips.clear();
    if (!IsKnownLayer(layer, "GetCurrentAnimatorClipInfo") || !hasState_ || !clip_) return;
    clips.push_back(AnimatorClipInfo{clip_, 1.0f});
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int32_t layer) const
{
    std::vector<AnimatorClipInfo> clips;
    GetCurrentAnimatorClipInfo(layer, clips);
    return clips;
}

const Animator::ParameterValue* Animator::FindParameter(std::string_view name, AnimatorControllerParameterType type,
                                                       std::string_view call) const
{
    const int32_t index = controller_ ? controller_->FindParameter(StringToHash(name)) : -1;
    if (index < 0) {
        Log::Warning(fmt::format("Animator on \"{}\": {}: no parameter \"{}\"", Name(), call, name));
        return nullptr;
    }
    if (controller_->parameters()[static_cast<size_t>(index)].type != type) {
        Log::Warning(fmt::format("Animator on \"{}\": {}: parameter \"{}\" is of another type", Name(), call, name));
        return nullptr;
    }
    // Storage grows on first access, even from a getter, which is why parameters_ is mutable. New
    // entries are zero. A later resize or controller change can invalidate the returned pointer,
    // so it should be used at once and not kept.
    if (parameters_.size() < controller_->parameters().size()) parameters_.resize(controller_->parameters().size());
    return &parameters_[static_cast<size_t>(index)];
}

Animator::ParameterValue* Animator::FindParameter(std::string_view name, AnimatorControllerParameterType type,
                                                 std::string_view call)
{
    // as_const selects the const overload; without it this function would call itself. Casting
    // const away is valid because the value lives in a mutable vector.
    return const_cast<ParameterValue*>(std::as_const(*this).FindParameter(name, type, call));
}

template <class V>
V Animator::ReadParameter(std::string_view name, AnimatorControllerParameterType type, V ParameterValue::*member,
                          std::string_view call) const
{
    const ParameterValue* stored = FindParameter(name, type, call);
    // An unknown name or a type mismatch yields V{}: 0 or false.
    return stored ? stored->*member : V{};
}

template <class V>
void Animator::WriteParameter(std::string_view name, AnimatorControllerParameterType type, V ParameterValue::*member,
                              V value, std::string_view call)
{
    if (ParameterValue* stored = FindParameter(name, type, call)) stored->*member = value;
}

using ParameterType = AnimatorControllerParameterType;

// Each accessor pairs a type tag with the matching ParameterValue member. The compiler does not
// check that pairing, so a new accessor must keep the two in step, and its getter and setter must
// use the same pair.
float Animator::GetFloat(std::string_view name) const
{
    return ReadParameter(name, ParameterType::Float, &ParameterValue::f, "GetFloat");
}
void Animator::SetFloat(std::string_view name, float value)
{
    WriteParameter(name, ParameterType::Float, &ParameterValue::f, value, "SetFloat");
}
int32_t Animator::GetInteger(std::string_view name) const
{
    return ReadParameter(name, ParameterType::Int, &ParameterValue::i, "GetInteger");
}
void Animator::SetInteger(std::string_view name, int32_t value)
{
    WriteParameter(name, ParameterType::Int, &ParameterValue::i, value, "SetInteger");
}
bool Animator::GetBool(std::string_view name) const
{
    return ReadParameter(name, ParameterType::Bool, &ParameterValue::b, "GetBool");
}
void Animator::SetBool(std::string_view name, bool value)
{
    WriteParameter(name, ParameterType::Bool, &ParameterValue::b, value, "SetBool");
}

}  // namespace Engine
