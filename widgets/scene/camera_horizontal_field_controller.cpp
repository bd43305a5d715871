/*
 * Holds a camera's horizontal extent steady by rewriting its vertical setting whenever the view
 * shape changes. OnUpdate compares the current size and projection with those DoCorrect recorded
 * last, and calls it only on a difference or a pending mark. OnEnable saves the camera's own
 * values before the first correction, and OnDisable writes them back.
 */
#include "widgets/scene/camera_horizontal_field_controller.h"

#include <cmath>

#include "platform/engine/screen.h"
#include "platform/math/mathf.h"

void CameraHorizontalFieldController::horizontalFoV(float degrees) { StoreAndMarkDue(m_HorizontalFoV, degrees); }

void CameraHorizontalFieldController::ctrlType(EControllerType type) { StoreAndMarkDue(m_CtrlType, type); }

void CameraHorizontalFieldController::referenceResolutionWidth(float pixels)
{
    StoreAndMarkDue(m_ReferenceResolutionWidth, pixels);
}

void CameraHorizontalFieldController::referencePixelsPerUnit(float pixels)
{
    StoreAndMarkDue(m_ReferencePixelsPerUnit, pixels);
}

void CameraHorizontalFieldController::OnEnable()
{
    m_Camera = GetComponent<Engine::Camera>();
    if (m_Camera) {
        m_CameraOriginOrthographicSize = m_Camera->orthographicSize();
        m_LastFoV = m_Camera->fieldOfView();
    }
    // The view may be unchanged since the last enable, so the comparisons in OnUpdate would find
    // nothing to do and the camera would keep its uncorrected values.
    m_Dirty = true;
}

void CameraHorizontalFieldController::OnDisable()
{
    if (m_Camera) {
        m_Camera->orthographicSize(m_CameraOriginOrthographicSize);
        m_Camera->fieldOfView(m_LastFoV);
    }
    m_Camera = {};
}

void CameraHorizontalFieldController::OnUpdate()
{
    bool due = m_Dirty;
    if (m_CtrlType == EControllerType::ViewPoint) {
        due = due || rectWeight_ != m_LastScreenWidth || rectHeight_ != m_LastScreenHeight;
    } else {
        due = due || Engine::Screen::Width() != m_LastScreenWidth || Engine::Screen::Height() != m_LastScreenHeight;
    }
    due = due || (m_Camera && m_Camera->orthographic() != m_LastIsOrthographic);
    if (due) DoCorrect();
}

void CameraHorizontalFieldController::DoCorrect()
{
    m_Dirty = false;
    const bool viewPoint = m_CtrlType == EControllerType::ViewPoint;
    // Recorded before the early returns, so an unusable size or an absent camera does not cause a
    // recompute every frame.
    m_LastScreenWidth = viewPoint ? rectWeight_ : Engine::Screen::Width();
    m_LastScreenHeight = viewPoint ? rectHeight_ : Engine::Screen::Height();
    if (!m_Camera) return;
    m_LastIsOrthographic = m_Camera->orthographic();
    if (m_LastScreenWidth <= 0 || m_LastScreenHeight <= 0) return;
    if (m_LastIsOrthographic) {
        const float size = CalculateOrthographicSize();
        if (std::isfinite(size)) m_Camera->orthographicSize(size);
    } else {
        const float aspect = static_cast<float>(m_LastScreenHeight) / static_cast<float>(m_LastScreenWidth);
        const float halfHorizontal = m_HorizontalFoV * 0.5f * Engine::Mathf::Deg2Rad;
        // With 90 degrees across on a 1280 x 720 view, tan(45) x 0.5625 is 0.5625, whose
        // arctangent doubled is about 58.7 degrees. Scaling the angle itself by the aspect would
        // give 50.6, which is wrong for a perspective view.
        const float fieldOfView = 2.0f * std::atan(std::tan(halfHorizontal) * aspect) * Engine::Mathf::Rad2Deg;
        if (std::isfinite(fieldOfView)) m_Camera->fieldOfView(fieldOfView);
    }
}

float CameraHorizontalFieldController::CalculateOrthographicSize() const
{
    if (m_LastScreenWidth <= 0 || m_LastScreenHeight <= 0) return 0.0f;
    // The orthographic size is half the view's height. With 800 pixels at 100 per unit, the half
    // width is 4; a 720 x 1280 view then gives 4 x 1280 / 720, about 7.11.
    return m_ReferenceResolutionWidth * 0.5f / m_ReferencePixelsPerUnit * static_cast<float>(m_LastScreenHeight) /
           static_cast<float>(m_LastScreenWidth);
}
