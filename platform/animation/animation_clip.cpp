#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace Engine {

AnimationClip::AnimationClip() : events_(std::make_shared<const std::vector<AnimationEvent>>()) {}

void AnimationClip::length(float seconds)
{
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
    const auto at = std::upper_bound(events->begin(), events->end(), event.time,
                                     [](float time, const AnimationEvent& e) { return time < e.time; });
    events->insert(at, std::move(event));
    events_ = std::move(events);
}

bool AnimationClip::HasEvent(std::string_view functionName) const
{
    return std::any_of(events_->begin(), events_->end(),
                       [functionName](const AnimationEvent& e) { return e.functionName == functionName; });
}

}  // namespace Engine
