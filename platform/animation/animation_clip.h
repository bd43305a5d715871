#pragma once
// AnimationClip: one animation as the animator plays it: a length in
// seconds, a loop flag, events at clip times and curves that drive shader
// properties of the node's renderer through its property block.
//
// An event calls a method by name on the components of the animator's node
// (the named-message table, see component_messages.h) with its argument:
// nothing, an int32, a float or a text. Events are kept sorted by time
// (events sharing a time keep the order they were added in).
//
// Bad input is refused with a warning and changes nothing: a NaN, infinite
// or negative length, an event at a NaN or infinite time. Events outside
// 0..length never fire. A zero-length clip is a single pose (see
// docs/animation.md for how it plays).
//
// Lifetime: an engine object (NewObject / Destroy); animators playing it
// hold it. Changes made while an event of the clip is being dispatched take
// effect from the next evaluation: the dispatch walks the events as they
// were when it began.
// Threading: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/engine/component_messages.h"
#include "platform/engine/object.h"
#include "platform/engine/type.h"

namespace Engine {

struct AnimationEvent {
    float time = 0.0f;         // seconds into the clip
    std::string functionName;  // the message handler's name
    MessageArgument argument;  // none, int32, float or text

    bool operator==(const AnimationEvent&) const = default;
};

// How a curve's values are written into the renderer's property block.
enum class AnimatedPropertyType : int32_t {
    Float = 0,  // one curve
    Color = 1,  // four curves: r, g, b, a
};

// The curves of one shader property.
struct AnimatedProperty {
    std::string propertyName;
    int32_t propertyId = 0;  // Shader::PropertyToID(propertyName)
    AnimatedPropertyType type = AnimatedPropertyType::Float;
    AnimationCurve curves[4];  // Float uses curves[0]
};

class AnimationClip : public Object {
    ENGINE_TYPE(AnimationClip, "Engine.AnimationClip", Object)

public:
    AnimationClip();

    // Seconds; 0 until set.
    float length() const { return length_; }
    void length(float seconds);
    bool isLooping() const { return isLooping_; }
    void isLooping(bool looping) { isLooping_ = looping; }

    const std::vector<AnimationEvent>& events() const { return *events_; }
    void AddEvent(AnimationEvent event);
    // The events as one shared, unchanging list: what a dispatch walks.
    std::shared_ptr<const std::vector<AnimationEvent>> EventList() const { return events_; }
    // True when an event calls `functionName`.
    bool HasEvent(std::string_view functionName) const;

    // Drive a float or colour shader property of the node's renderer (its
    // property block); replaces the property's earlier curves. The empty
    // property name is refused with a warning.
    void SetFloatCurve(std::string propertyName, AnimationCurve curve);
    void SetColorCurve(std::string propertyName, AnimationCurve r, AnimationCurve g, AnimationCurve b,
                       AnimationCurve a);
    const std::vector<AnimatedProperty>& properties() const { return properties_; }

private:
    void SetProperty(AnimatedProperty property);

    float length_ = 0.0f;
    bool isLooping_ = false;
    std::shared_ptr<const std::vector<AnimationEvent>> events_;
    std::vector<AnimatedProperty> properties_;
};

}  // namespace Engine
