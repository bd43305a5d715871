#pragma once
// ProgressBarView: the launcher's progress bar: a visible group (`Info`)
// with a filled bar, the percentage text and a tip line. It starts hidden
// (Info deactivated when the component is created).
//
// SetProgress keeps the fraction as given (curProgress), fills the bar with
// it (the image clamps to 0..1) and shows "{0}%" with the integer part of
// fraction x 100 computed in single precision, truncated toward zero and not
// clamped to 0..100 (1.2 shows "120%"). A fraction that is not finite shows
// "0%"; products beyond the 32-bit range show the range's end.
//
// Fields may be none; the part that needs a missing one is skipped.
// Lifetime: lives under the login screen's root once NativeMain first shows
// progress. Threading: main thread only.

#include <cstdint>
#include <string_view>

#include "common/image_ex.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/type.h"
#include "platform/ui/text.h"

namespace NativeScripts {

class ProgressBarView : public Engine::Component {
    ENGINE_TYPE(ProgressBarView, "ProgressBarView", Engine::Component)

public:
    ProgressBarView() = default;

    // Editor fields.
    Engine::Ref<Engine::SceneNode> Info;
    Engine::Ref<ImageEx> Bar;
    Engine::Ref<Engine::UI::Text> ProgressText;
    Engine::Ref<Engine::UI::Text> Tips;

    // Activates or deactivates the visible group.
    void IsShow(bool isShow);
    void SetProgress(float percent);
    void SetTips(std::string_view tips);
    // The fraction last set; 0 at first.
    float curProgress() const { return curProgress_; }

    // The whole percent shown for a fraction: (int)(fraction x 100.0f) with
    // the mends above ("0%" for a non-finite fraction).
    static int32_t WholePercent(float fraction);

protected:
    void OnCreate() override;

private:
    float curProgress_ = 0.0f;
};

}  // namespace NativeScripts
