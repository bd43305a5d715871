#pragma once
// DrivenRectTransformTracker: the record a component keeps of the
// RectTransform properties it drives (layout groups, size fitters, players
// that size their own rect). Add marks a rect as driven by the driver in
// those properties (added to what it already records); Clear releases
// every rect this tracker marked. The marks are informational: the
// headless engine does not stop anyone from setting a driven property.
//
// A plain value held by its component; it refers to rects weakly.
// Threading: main thread only.

#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

class DrivenRectTransformTracker {
public:
    // A none rect is ignored.
    void Add(const Ref<Object>& driver, const Ref<RectTransform>& rectTransform,
             DrivenTransformProperties properties);
    void Clear();

private:
    std::vector<WeakRef<RectTransform>> tracked_;
};

}  // namespace Engine::UI
