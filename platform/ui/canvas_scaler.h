#pragma once
// CanvasScaler: sets the scale factor of the root canvas on its node, when
// enabled and then every frame (in its update):
//
//   ConstantPixelSize    the factor is `scaleFactor`;
//   ScaleWithScreenSize  the factor follows the canvas's rendering display
//                        size (W, H) against `referenceResolution` (rW, rH):
//     MatchWidthOrHeight  2^lerp(log2(W / rW), log2(H / rH), match)
//     Expand              min(W / rW, H / rH)
//     Shrink              max(W / rW, H / rH)
//   all in float, with match in 0..1.
// A world-space canvas gets `dynamicPixelsPerUnit` as its factor. Every
// mode also sets the canvas's reference pixels per unit. A factor that is
// not finite or not above 0 (a screen or reference of size 0) is not
// applied: the canvas keeps its factor. Disabling puts the canvas back to
// factor 1 and 100 reference pixels per unit. A scaler on a nested canvas
// (or on a node without a canvas) does nothing.
//
// There is no constant-physical-size mode: the headless screen has no DPI.
// Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"

namespace Engine::UI {

class Canvas;

class CanvasScaler : public Component {
    ENGINE_TYPE(CanvasScaler, "Engine.UI.CanvasScaler", Component)

public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    CanvasScaler() = default;

    ScaleMode uiScaleMode() const { return uiScaleMode_; }
    void uiScaleMode(ScaleMode mode) { uiScaleMode_ = mode; }
    float scaleFactor() const { return scaleFactor_; }
    void scaleFactor(float factor) { scaleFactor_ = factor; }
    const Vector2& referenceResolution() const { return referenceResolution_; }
    void referenceResolution(const Vector2& resolution) { referenceResolution_ = resolution; }
    ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
    void screenMatchMode(ScreenMatchMode mode) { screenMatchMode_ = mode; }
    // Clamped to 0..1 (0 matches the width, 1 the height).
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void matchWidthOrHeight(float match);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void referencePixelsPerUnit(float pixelsPerUnit) { referencePixelsPerUnit_ = pixelsPerUnit; }
    float dynamicPixelsPerUnit() const { return dynamicPixelsPerUnit_; }
    void dynamicPixelsPerUnit(float pixelsPerUnit) { dynamicPixelsPerUnit_ = pixelsPerUnit; }

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    // Applies the factor of the current mode and screen to the canvas.
    void Handle();
    float FactorFor(const Canvas& canvas) const;

    ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
    float scaleFactor_ = 1.0f;
    Vector2 referenceResolution_{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0.0f;
    float referencePixelsPerUnit_ = 100.0f;
    float dynamicPixelsPerUnit_ = 1.0f;
};

}  // namespace Engine::UI
