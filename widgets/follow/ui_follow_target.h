#pragma once
// UIWidget::UIFollowTarget: keeps an interface element (a name plate, a
// marker, a hint with an arrow) over a target in the 3D world as the game
// camera sees it. It scales the element by the target's distance, can hold
// it on screen at the edges (edge pivot, edge scale, highlighted background,
// arrow and text hidden while held), and recomputes only in frames in which
// a camera or the target moved, or after a start.
//
// Change detection. A transform's HasChanged flag reports a move until code
// clears it. The first follower that sees a camera's report clears it and
// stores the game time under the camera's instance id in a table shared by
// all followers; every follower compares that stamp with the one it saw at
// its last update. So many labels on one camera share one change record,
// and a still frame costs two table look-ups and three flag reads. While
// game time stands still (time scale 0) stamps do not advance: a camera
// that moves after an update at that same time is seen once time moves on;
// a moving target is still seen through its own report.
//
// Placement (docs/widgets.md, "Follow-target label"): the target's world
// point plus followOffset goes through the game camera to the screen, is
// negated when behind the camera, offset by the distance factor
// F = dist / distance and the screen fractions, optionally held on screen,
// and comes back through the UI camera to the world; the parent's
// world-to-local matrix (as a direction) gives the local position, applied
// only within the interface bound (the rect of the active node "Main",
// measured once per process, plus 200 on each side).
//
// Bad input: a zero screen size gives IEEE infinities in the offset (no
// trap; the half screen size is taken once, at first use, and not
// refreshed); an hOffset of 0 gives a margin of 0; no active "Main" node
// logs a warning and leaves the bound 0 (a later follower measures again);
// a missing or destroyed camera or target stops the following (the late
// step does nothing) and a null target logs a warning.
//
// Lifetime: a scene component. The shared tables and the bound live as long
// as the process (a test reset clears them). Threading: main thread only.

#include <cstdint>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/transform.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"

namespace UIWidget {

class UIFollowTarget : public Engine::Component {
    ENGINE_TYPE(UIFollowTarget, "UIWidget.UIFollowTarget", Engine::Component)

public:
    // Margin around the interface bound, in the parent's units.
    static constexpr float boundNum = 200.0f;

    UIFollowTarget() = default;

    // Editor fields.
    bool alwayInScreen = false;
    Engine::Vector3 followOffset;
    float topAnchor = 1.0f;
    float leftAnchor = 0.0f;
    float bottomAnchor = 0.0f;
    float rightAnchor = 0.0f;
    Engine::Vector2 originPivot;
    Engine::Ref<Engine::Transform> bgTran;
    Engine::Ref<Engine::Transform> arrowTran;
    Engine::Ref<Engine::Transform> textTran;
    Engine::Ref<Engine::UI::RectTransform> rectTran;
    // Below this screen height (pixels) the element gets a canvas of its
    // own, sorted on top while it is held at an edge.
    int32_t posForTop = 0;
    // Divisor of the screen margin at the left and top edges.
    int32_t hOffset = 25;

    const Engine::Ref<Engine::Camera>& gameCamera() const { return _gameCamera; }
    // Set the game camera first when one camera plays both roles.
    void gameCamera(const Engine::Ref<Engine::Camera>& camera);
    const Engine::Ref<Engine::Camera>& uiCamera() const { return _uiCamera; }
    void uiCamera(const Engine::Ref<Engine::Camera>& camera);
    const Engine::Ref<Engine::Transform>& targetTran() const { return _targetTran; }
    // A live target starts the follower; none stops it (with a warning).
    void targetTran(const Engine::Ref<Engine::Transform>& target);
    float dist() const { return _dist; }
    void dist(float value) { _dist = value; }
    bool isNotNeedCal() const { return _isNotNeedCal; }
    void isNotNeedCal(bool value) { _isNotNeedCal = value; }
    float wPercent() const { return _w_percent; }
    void wPercent(float value) { _w_percent = value; }
    float hPercent() const { return _h_percent; }
    void hPercent(float value) { _h_percent = value; }
    bool isUpdateScale() const { return _isUpdateScale; }
    void isUpdateScale(bool value) { _isUpdateScale = value; }

    // Find a child by path below the element and keep it as background,
    // arrow or text (none when nothing matches).
    void SetBgObj(std::string_view bg);
    void SetArrow(std::string_view arrow);
    void SetTextObj(std::string_view textObj);
    void SetPivot(float top, float bottom, float left, float right);
    void SetBoundScale(float pScale) { _changeScale = pScale; }
    void SetOnTopPos(int32_t hPos) { posForTop = hPos; }
    // Activates or deactivates the element's own node.
    void SetChildsVisible(bool visible);
    // Places the element at once; true when it moved.
    bool UpdatePosition();

    // Test reset of the state all followers share.
    static void ResetSharedState();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    static constexpr float MIN_SCALE = 0.35f;
    static constexpr float MAX_SCALE = 1.25f;

    // Runs the follower when both cameras, their transforms and the target
    // are set (forcing the next update), else disables it.
    void StartFollowing();
    // The element's world point for the current cameras and target.
    Engine::Vector3 GetNowPosition();
    // Holds the screen point (pixels) on screen; see docs/widgets.md.
    void HoldOnScreen(float& x, float& y);
    float GetScale() const;
    float GetFormat() const;
    // A camera, a camera's transform or the target is missing.
    bool NotNeedCalc() const;

    bool _isNotNeedCal = false;
    float _changeScale = 1.0f;
    Engine::Ref<Engine::Camera> _gameCamera;
    Engine::Ref<Engine::Camera> _uiCamera;
    Engine::Ref<Engine::Transform> _targetTran;
    Engine::Ref<Engine::Transform> _gameCameraTran;
    Engine::Ref<Engine::Transform> _uiCameraTran;
    float _lastUpdateTimeOfGameCamera = 0.0f;
    float _lastUpdateTimeOfUICamera = 0.0f;
    float _dist = 18.0f;
    float _w_percent = 0.0f;
    float _h_percent = 0.0f;
    bool _isUpdateScale = false;
    bool _isInit = false;
};

}  // namespace UIWidget
