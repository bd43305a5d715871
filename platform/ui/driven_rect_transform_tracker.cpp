/*
 * Writes the marks straight into the rects and remembers each rect weakly, so that Clear can find
 * them again.
 */
#include "platform/ui/driven_rect_transform_tracker.h"

namespace Engine::UI {

void DrivenRectTransformTracker::Add(const Ref<Object>& driver, const Ref<RectTransform>& rectTransform,
                                     DrivenTransformProperties properties)
{
    if (!rectTransform) return;
    // One entry per call: a rect added for width and then height is listed twice, and its second
    // reset in Clear changes nothing.
    tracked_.emplace_back(rectTransform);
    rectTransform->drivenByObject_ = driver;
    rectTransform->drivenProperties_ = rectTransform->drivenProperties_ | properties;
}

void DrivenRectTransformTracker::Clear()
{
    for (const WeakRef<RectTransform>& tracked : tracked_) {
        if (Ref<RectTransform> rectTransform = tracked.Lock()) {
            rectTransform->drivenByObject_.Reset();
            rectTransform->drivenProperties_ = DrivenTransformProperties::None;
        }
    }
    tracked_.clear();
}

}  // namespace Engine::UI
