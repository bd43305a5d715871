/*
 * Edits the data of one clip: its length, its time-sorted events and its shader property curves.
 * The event list is never changed in place; adding an event builds a new list and swaps the shared
 * pointer. Both curve setters pack their curves into one property record and hand it to
 * SetProperty, which holds the rules on names and replacement.
 */
#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/render/shader.h"

namespace Engine {

// Starts with an empty list, not a null pointer, because the event methods dereference it
// unchecked.
AnimationClip::AnimationClip() : events_(std::make_shared<const std::vector<AnimationEvent>>()) {}

void AnimationClip::length(float seconds)
{
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        Log::Warning(fmt::format("AnimationClip \"{}\": length {} refused, it must be finite and not negative", Name(),
                                 seconds));
        return;
    }
    length_ = seconds;
}

void AnimationClip::AddEvent(AnimationEvent event)
{
    if (!std::isfinite(event.time)) {
        Log::Warning(fmt::format("AnimationClip \"{}\": event {} at time {} refused, its time must be finite", Name(),
                                 event.functionName, event.time));
        return;
    }
    // Copy on write: a dispatch in progress keeps walking the list it holds.
    auto events = std::make_shared<std::vector<AnimationEvent>>(*events_);
    // Finds the first strictly later event, so ties go last: adding 1.0 to 0.5, 1.0, 2.0 inserts
    // at index 2. This needs a sorted list, which a NaN time would break.
    const auto at = std::upper_bound(events->begin(), events->end(), event.time,
                                     [](float time, const AnimationEvent& e) { return time < e.time; });
    events->insert(at, std::move(event));
    // A reference taken earlier from events() dangles after this unless a holder of EventList()
    // keeps the old list alive.
    events_ = std::move(events);
}

bool AnimationClip::HasEvent(std::string_view functionName) const
{
    return std::any_of(events_->begin(), events_->end(),
                       [functionName](const AnimationEvent& e) { return e.functionName == functionName; });
}

void AnimationClip::SetFloatCurve(std::string propertyName, AnimationCurve curve)
{
    AnimatedProperty property;
    property.propertyName = std::move(propertyName);
    property.type = AnimatedPropertyType::Float;
    property.curves[0] = std::move(curve);
    SetProperty(std::move(property));
}

void AnimationClip::SetColorCurve(std::string propertyName, AnimationCurve r, AnimationCurve g, AnimationCurve b,
                                  AnimationCurve a)
{
    AnimatedProperty property;
    property.propertyName = std::move(propertyName);
    property.type = AnimatedPropertyType::Color;
    property.curves[0] = std::move(r);
    property.curves[1] = std::move(g);
    property.curves[2] = std::move(b);
    property.curves[3] = std::move(a);
    SetProperty(std::move(property));
}

void AnimationClip::SetProperty(AnimatedProperty property)
{
    if (property.propertyName.empty()) {
        Log::Warning(fmt::format("AnimationClip \"{}\": a curve without a property name was refused", Name()));
        return;
    }
    property.propertyId = Shader::PropertyToID(property.propertyName);
    // Matches by name alone, so a colour curve replaces a float curve of the same name and keeps
    // its place in the list.
    auto same = std::find_if(properties_.begin(), properties_.end(), [&](const AnimatedProperty& p) {
        return p.propertyName == property.propertyName;
    });
    if (same != properties_.end()) {
        *same = std::move(property);
    } else {
        properties_.push_back(std::move(property));
    }
}

}  // namespace Engine
