/*
 * Chooses the axis the canvas scaler follows, read from the display size at each enable, so a
 * later size change needs another enable.
 */
#include "launcher/login_canvas_adapter.h"

#include "platform/ui/canvas_scaler.h"

namespace NativeScripts {

float LoginCanvasAdapter::MatchFor(float width, float height)
{
    // 1440 x 1920 gives 2.0 > 1.5, so 1.
    return width / sReferenceResolution.x > height / sReferenceResolution.y ? 1.0f : 0.0f;
}

void LoginCanvasAdapter::OnEnable()
{
    if (!canvas) canvas = GetComponent<Engine::UI::Canvas>();
    if (!canvas) return;
    // The display size already follows the canvas's target display.
    const Engine::Vector2 displaySize = canvas->renderingDisplaySize();
    if (Engine::Ref<Engine::UI::CanvasScaler> scaler = canvas->Node()->GetComponent<Engine::UI::CanvasScaler>()) {
        scaler->matchWidthOrHeight(MatchFor(displaySize.x, displaySize.y));
    }
}

}  // namespace NativeScripts
