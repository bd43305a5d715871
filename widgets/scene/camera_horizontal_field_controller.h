#pragma once
// CameraHorizontalFieldController: keeps the horizontal view of the camera
// on its node constant whatever the view's aspect ratio, through the
// orthographic size (orthographic cameras: `referenceResolutionWidth`
// pixels at `referencePixelsPerUnit` always span the view's width) or the
// vertical field of view (perspective cameras: `horizontalFoV` degrees
// across).
//
// The view size is the screen's in Screen mode, (rectWeight, rectHeight) in
// ViewPoint mode. Each frame (before the other components' late work) it
// recomputes when the view size or the camera's projection differs from
// the last recompute's, or a property change marked a recompute due:
//   orthographic: size = referenceResolutionWidth x 0.5 /
//                 referencePixelsPerUnit x H / W;
//   perspective:  field of view = 2 atan(tan(horizontalFoV / 2) x H / W).
// A view of width or height 0 or less leaves the camera as it was (the
// size is still remembered, so a later valid size recomputes), and so does
// a result that is not finite (a pixels-per-unit of 0, say).
//
// Enabling takes the node's camera and remembers its orthographic size and
// field of view; disabling gives them back and forgets the camera. Without
// a camera only the view size is recorded.
//
// Lifetime: a scene component. Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/camera.h"

class CameraHorizontalFieldController : public Engine::Component {
    ENGINE_TYPE(CameraHorizontalFieldController, "CameraHorizontalFieldController", Engine::Component)

public:
    enum class EControllerType : int32_t { Screen = 0, ViewPoint = 1 };

    CameraHorizontalFieldController() = default;

    // Each of these four setters stores and marks a recompute due.
    float horizontalFoV() const { return m_HorizontalFoV; }
    void horizontalFoV(float degrees);
    EControllerType ctrlType() const { return m_CtrlType; }
    void ctrlType(EControllerType type);
    float referenceResolutionWidth() const { return m_ReferenceResolutionWidth; }
    void referenceResolutionWidth(float pixels);
    float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void referencePixelsPerUnit(float pixels);
    // The view size of ViewPoint mode; the setters only store (the frame
    // sees the change).
    int32_t rectWeight() const { return rectWeight_; }
    void rectWeight(int32_t width) { rectWeight_ = width; }
    int32_t rectHeight() const { return rectHeight_; }
    void rectHeight(int32_t height) { rectHeight_ = height; }

    // Recomputes now.
    void DoCorrect();
    // The orthographic size the last view size gives, not applied; 0 when
    // that view had no width or height.
    float CalculateOrthographicSize() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    template <class T>
    void StoreAndMarkDue(T& field, T value)
    {
        field = value;
        m_Dirty = true;
    }

    float m_HorizontalFoV = 160.0f;
    int32_t rectWeight_ = 720;
    int32_t rectHeight_ = 1280;
    EControllerType m_CtrlType = EControllerType::Screen;
    float m_ReferenceResolutionWidth = 800.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_Dirty = false;
    int32_t m_LastScreenWidth = 0;
    int32_t m_LastScreenHeight = 0;
    bool m_LastIsOrthographic = false;
    Engine::Ref<Engine::Camera> m_Camera;
    float m_CameraOriginOrthographicSize = 0.0f;
    float m_LastFoV = 0.0f;
};
