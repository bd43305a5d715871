#pragma once
// UIHighLightMask: a graphic that covers its own rect except for a
// rectangular hole over a target element (the button a tutorial wants
// pressed). Game code gives it the target and the interface camera; the
// mask keeps the hole over the target while it moves or resizes, draws
// the covered area as four quads in its colour, decides which screen
// points it catches, and reports pointer down, up and click only when they
// fall inside the hole.
//
// The hole, in the mask's local space: the target's world position is
// taken to a screen point and back into the mask's plane through
// `uiCamera`, moved from the target's pivot to the middle of its rect; its
// size is the target's rect size as it is (no conversion between the
// target's scale and the mask's). It is recomputed on assignment and, in
// the late update of every frame, when the target moved or resized (squared
// difference of at least 1e-10); a recomputation raises the listeners given
// with the target and `onReset`. A screen point the camera cannot map into
// the mask's plane leaves the previous centre in place.
//
// States: no target (or target destroyed, or inactive without
// SetActiveHide(true)): nothing drawn, every point passes through. Visible
// (SetTargetRectTransform): four bands drawn around the hole from the next
// frame, every point of the rect caught, so the element under the hole
// gets nothing directly; the mask's callbacks fire for points in the hole.
// Hidden (ClearTargetRectTransform): nothing drawn, only points in the
// hole caught. Without `uiCamera` nothing is drawn and no point is in the
// hole. The hole is not clipped to the mask's rect; a hole that is not
// finite (a NaN target size) draws nothing.
//
// The hole test is half-open: left and bottom edges inside, right and top
// outside; a point the camera cannot map is outside. Its screen-to-local
// conversion is prepared once and reused while the mask's and the camera's
// placement, the camera's settings and the screen size stay.
//
// Lifetime: the target and camera are handles (destroyed reads as none).
// Threading: main thread only, in the frame and pointer callbacks.

#include <functional>
#include <memory>

#include "platform/core/delegate.h"
#include "platform/core/event.h"
#include "platform/engine/type.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas_raycast_filter.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_interfaces.h"
#include "platform/ui/maskable_graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rect_transform_utility.h"

class UIHighLightMask : public Engine::UI::MaskableGraphic,
                        public Engine::UI::ICanvasRaycastFilter,
                        public Engine::UI::IPointerClickHandler,
                        public Engine::UI::IPointerDownHandler,
                        public Engine::UI::IPointerUpHandler {
    ENGINE_TYPE(UIHighLightMask, "UIHighLightMask", Engine::UI::MaskableGraphic)

public:
    using PointerCallback = std::function<void(UIHighLightMask&, Engine::UI::PointerEventData&)>;

    UIHighLightMask() = default;

    // Invoked, when set, for pointer events inside the hole.
    PointerCallback onClick;
    PointerCallback onPointerDown;
    PointerCallback onPointerUp;
    // Invoked, when set, each time the hole is recomputed.
    std::function<void(UIHighLightMask&)> onReset;
    // The camera of the mask's canvas, for every screen conversion.
    Engine::Ref<Engine::Camera> uiCamera;
    Engine::Ref<Engine::UI::RectTransform> targetRectTransform;

    // Assigns the target and switches to visible mode. When the target is
    // trackable, a given listener replaces the hole-change listeners (none
    // given keeps them) and the hole is computed.
    void SetTargetRectTransform(const Engine::Ref<Engine::UI::RectTransform>& target,
                                Engine::Delegate<void()> listener = {});
    // Runs the per-frame update once, then leaves visible mode and clears
    // SetActiveHide; the target stays assigned and tracked.
    void ClearTargetRectTransform();
    const Engine::Rect& GetTargetRect() const { return _targetRect; }
    // True: keep tracking (and drawing) while the target is inactive.
    void SetActiveHide(bool activeHide) { _isActiveHide = activeHide; }
    // Stops drawing until the next per-frame update sets it again.
    void ResetDirty();
    void CheckResetCallback();
    // The hole test (see the header comment); stores the local point.
    bool IsTargetRectContainsScreenPoint(const Engine::Vector2& screenPoint);

    // Whether the mask catches the point; the event camera is not used.
    bool IsRaycastLocationValid(const Engine::Vector2& screenPoint, const Engine::Ref<Engine::Camera>& eventCamera) override;
    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;
    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    void OnPointerUp(Engine::UI::PointerEventData& eventData) override;

    // Drawing the bands (visible mode with camera and trackable target).
    bool isValid() const { return _isValid; }

protected:
    void OnLateUpdate() override;
    void OnPopulateMesh(Engine::UI::VertexHelper& toFill) override;

private:
    bool IsTrackable() const;
    bool HasCamera() const;
    void UpdateTracking();
    // Steps 1 to 5: position, centre, size, pivot shift, ResetTargetRect.
    void ComputeHole();
    void ResetTargetRect();
    void SetValid(bool valid);
    // Invokes `callback` when the event lies in the hole.
    void InvokeInHole(const PointerCallback& callback, Engine::UI::PointerEventData& eventData);

    Engine::Vector2 _targetCenter;
    Engine::Vector3 _targetPosition;
    Engine::Vector2 _targetSize;
    Engine::Rect _targetRect;
    std::unique_ptr<Engine::Event<>> _onTargetRectChange;
    Engine::Vector2 _localRaycastPos;
    // The hole test's screen-to-local conversion, made again whenever the
    // mask's or the camera's placement, the camera or the screen changed.
    Engine::UI::RectTransformUtility::ScreenToLocalMapping _screenMapping;
    bool _isValid = false;
    bool _isActiveHide = false;
    bool _isVisible = false;
};
