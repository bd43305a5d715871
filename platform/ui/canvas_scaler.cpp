/*
 * Computes a scale factor and pushes it to the canvas on the same node. Enabling and updating both
 * run Handle, which asks FactorFor for the value; the setters only store, so a change reaches the
 * canvas the next time Handle runs.
 */
#include "platform/ui/canvas_scaler.h"

#include <cmath>

#include "platform/math/mathf.h"
#include "platform/ui/canvas.h"

namespace Engine::UI {

void CanvasScaler::matchWidthOrHeight(float match) { matchWidthOrHeight_ = Mathf::Clamp01(match); }

void CanvasScaler::OnEnable() { Handle(); }

void CanvasScaler::OnUpdate() { Handle(); }

void CanvasScaler::OnDisable()
{
    Ref<Canvas> canvas = GetComponent<Canvas>();
    if (!canvas) return;
    canvas->scaleFactor(1.0f);
    canvas->referencePixelsPerUnit(100.0f);
}

float CanvasScaler::FactorFor(const Canvas& canvas) const
{
    if (canvas.renderMode() == RenderMode::WorldSpace) return dynamicPixelsPerUnit_;
    if (uiScaleMode_ == ScaleMode::ConstantPixelSize) return scaleFactor_;
    const Vector2 screen = canvas.renderingDisplaySize();
    const float widthRatio = screen.x / referenceResolution_.x;
    const float heightRatio = screen.y / referenceResolution_.y;
    switch (screenMatchMode_) {
        case ScreenMatchMode::Expand:
            return Mathf::Min(widthRatio, heightRatio);
        case ScreenMatchMode::Shrink:
            return Mathf::Max(widthRatio, heightRatio);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Mixing logarithms lets a doubling and a halving cancel out: ratios 2 and 0.5 with match 0.5
    // give lerp(1, -1) = 0 and so factor 1, where a plain average would give 1.25.
    const float weighted = Mathf::Lerp(std::log2(widthRatio), std::log2(heightRatio), matchWidthOrHeight_);
    return std::exp2(weighted);
}

void CanvasScaler::Handle()
{
    Ref<Canvas> canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    const float factor = FactorFor(*canvas);
    if (std::isfinite(factor) && factor > 0.0f) canvas->scaleFactor(factor);
    canvas->referencePixelsPerUnit(referencePixelsPerUnit_);
}

}  // namespace Engine::UI
