#include "widgets/follow/ui_follow_target.h"

#include <cstdint>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic_raycaster.h"
#include "widgets/anim/ui_sprite_change.h"

namespace UIWidget {

namespace {

// What every follower shares: the cameras' change stamps (by the camera
// component's instance id), the half screen size and the interface bound.
struct SharedState {
    std::unordered_map<int32_t, float> _lastChangedTimeListOfGameCamera;
    std::unordered_map<int32_t, float> _lastChangedTimeListOfUICamera;
    bool screenTaken = false;
    float _halfScreenWidth = 0.0f;
    float _halfScreenHeight = 0.0f;
    bool _initUiRect = false;
    float _uiRectBoundWidth = 0.0f;
    float _uiRectBoundHeight = 0.0f;
    float _uiRectHalfWidth = 0.0f;
    float _uiRectHalfHeight = 0.0f;
};

SharedState& Shared()
{
    static SharedState& state = *new SharedState();  // never destroyed: no exit-time order
    // The half screen size is taken when the type is first used, in whole
    // pixels (rounded toward zero), and never refreshed.
    if (!state.screenTaken) {
        state.screenTaken = true;
        state._halfScreenWidth = static_cast<float>(Engine::Screen::Width() / 2);
        state._halfScreenHeight = static_cast<float>(Engine::Screen::Height() / 2);
    }
    return state;
}

const bool kResetRegistered = [] {
    Engine::RegisterTestReset("UIWidget.UIFollowTarget", [] { UIFollowTarget::ResetSharedState(); });
    return true;
}();

float Stamp(const std::unordered_map<int32_t, float>& table, int32_t id)
{
    const auto found = table.find(id);
    return found != table.end() ? found->second : 0.0f;
}

// Screen extent / hOffset in integer arithmetic, 0 for an hOffset of 0
// (tested before dividing; 64 bits so that no quotient overflows).
int64_t Margin(int32_t extent, int32_t hOffset)
{
    return hOffset == 0 ? 0 : static_cast<int64_t>(extent) / hOffset;
}

void MeasureUiRect(SharedState& shared)
{
    const Engine::Ref<Engine::SceneNode> main = Engine::SceneNode::Find("Main");
    const Engine::Ref<Engine::UI::RectTransform> rect =
        main ? Engine::RefCast<Engine::UI::RectTransform>(main->GetTransform()) : nullptr;
    if (!rect) {
        Engine::Log::Warning(
            "UIFollowTarget: no active node \"Main\" with a rect transform; the interface bound stays 0");
        return;
    }
    const Engine::Rect bound = rect->rect();
    shared._uiRectBoundWidth = bound.width;
    shared._uiRectBoundHeight = bound.height;
    shared._uiRectHalfWidth = bound.width * 0.5f + UIFollowTarget::boundNum;
    shared._uiRectHalfHeight = bound.height * 0.5f + UIFollowTarget::boundNum;
    shared._initUiRect = true;
}

}  // namespace

void UIFollowTarget::ResetSharedState()
{
    Shared() = SharedState();
}

void UIFollowTarget::gameCamera(const Engine::Ref<Engine::Camera>& camera)
{
    _gameCamera = camera;
    if (!camera) return;
    _gameCameraTran = camera->GetTransform();
    Shared()._lastChangedTimeListOfGameCamera[camera->InstanceID()] = Engine::Time::GameTime();
}

void UIFollowTarget::uiCamera(const Engine::Ref<Engine::Camera>& camera)
{
    _uiCamera = camera;
    if (!camera) return;
    _uiCameraTran = camera->GetTransform();
    SharedState& shared = Shared();
    const int32_t id = camera->InstanceID();
    shared._lastChangedTimeListOfUICamera[id] = camera == _gameCamera
                                                    ? Stamp(shared._lastChangedTimeListOfGameCamera, id)
                                                    : Engine::Time::GameTime();
}

void UIFollowTarget::targetTran(const Engine::Ref<Engine::Transform>& target)
{
    _targetTran = target;
    if (target) {
        StartFollowing();
        return;
    }
    const Engine::Ref<Engine::SceneNode> node = Node();
    const Engine::Ref<Engine::Transform> root = node ? node->GetTransform()->Root() : nullptr;
    Engine::Log::Warning(Engine::Format("{0} UI Follow Target set null, {1}", Name(), root ? root->Name() : ""));
}

void UIFollowTarget::SetBgObj(std::string_view bg)
{
    bgTran = GetTransform()->Find(bg);
}

void UIFollowTarget::SetArrow(std::string_view arrow)
{
    arrowTran = GetTransform()->Find(arrow);
}

void UIFollowTarget::SetTextObj(std::string_view textObj)
{
    textTran = GetTransform()->Find(textObj);
}

void UIFollowTarget::SetPivot(float top, float bottom, float left, float right)
{
    topAnchor = top;
    bottomAnchor = bottom;
    leftAnchor = left;
    rightAnchor = right;
}

void UIFollowTarget::SetChildsVisible(bool visible)
{
    if (const Engine::Ref<Engine::SceneNode> node = Node()) node->SetActive(visible);
}

void UIFollowTarget::OnCreate()
{
    rectTran = Engine::RefCast<Engine::UI::RectTransform>(GetTransform());
    if (rectTran) originPivot = rectTran->pivot();
    SharedState& shared = Shared();
    if (!shared._initUiRect) MeasureUiRect(shared);
}

void UIFollowTarget::OnEnable()
{
    StartFollowing();
}

void UIFollowTarget::OnStart()
{
    StartFollowing();
}

bool UIFollowTarget::NotNeedCalc() const
{
    return !_uiCameraTran || !_gameCameraTran || !_targetTran || !_uiCamera || !_gameCamera;
}

void UIFollowTarget::StartFollowing()
{
    if (NotNeedCalc()) {
        Enabled(false);
        return;
    }
    _isInit = true;
    // Enabling runs OnEnable, which comes back here and places.
    if (!Enabled()) {
        Enabled(true);
        return;
    }
    OnLateUpdate();
}

void UIFollowTarget::OnLateUpdate()
{
    if (_isNotNeedCal || NotNeedCalc()) return;
    SharedState& shared = Shared();
    const int32_t gameId = _gameCamera->InstanceID();
    const int32_t uiId = _uiCamera->InstanceID();
    const bool oneCamera = _uiCamera == _gameCamera;
    if (_gameCameraTran->HasChanged()) {
        _gameCameraTran->HasChanged(false);
        const float now = Engine::Time::GameTime();
        shared._lastChangedTimeListOfGameCamera[gameId] = now;
        if (oneCamera) shared._lastChangedTimeListOfUICamera[uiId] = now;
    }
    if (!oneCamera && _uiCameraTran->HasChanged()) {
        _uiCameraTran->HasChanged(false);
        shared._lastChangedTimeListOfUICamera[uiId] = Engine::Time::GameTime();
    }
    const float gameStamp = Stamp(shared._lastChangedTimeListOfGameCamera, gameId);
    const float uiStamp = Stamp(shared._lastChangedTimeListOfUICamera, uiId);
    if (!(gameStamp > _lastUpdateTimeOfGameCamera || uiStamp > _lastUpdateTimeOfUICamera ||
          _targetTran->HasChanged() || _isInit)) {
        return;
    }
    _lastUpdateTimeOfGameCamera = gameStamp;
    _lastUpdateTimeOfUICamera = uiStamp;
    _targetTran->HasChanged(false);
    _isInit = false;
    if (UpdatePosition() && _isUpdateScale) {
        const float scale = GetScale();
        GetTransform()->LocalScale({scale, scale, scale});
    }
}

float UIFollowTarget::GetFormat() const
{
    const float distance = Engine::Vector3::Distance(_targetTran->Position(), _gameCameraTran->Position());
    return _dist / (distance == 0.0f ? 1.0f : distance);
}

float UIFollowTarget::GetScale() const
{
    return MIN_SCALE + GetFormat() * (MAX_SCALE - MIN_SCALE);
}

Engine::Vector3 UIFollowTarget::GetNowPosition()
{
    const SharedState& shared = Shared();
    const Engine::Vector3 target = _targetTran->Position() + followOffset;
    const Engine::Vector3 direction = (target - _gameCameraTran->Position()).normalized();
    const bool behind = Engine::Vector3::Dot(direction, _gameCameraTran->Forward()) < 0.0f;
    const Engine::Vector3 screen = _gameCamera->WorldToScreenPoint(target);
    float x = behind ? -screen.x : screen.x;
    float y = behind ? -screen.y : screen.y;
    const float format = GetFormat();
    const auto width = static_cast<float>(Engine::Screen::Width());
    const auto height = static_cast<float>(Engine::Screen::Height());
    x = x + format * ((x / shared._halfScreenWidth - 1.0f) + _w_percent * width);
    y = y + format * ((y / shared._halfScreenHeight - 1.0f) + _h_percent * height);
    if (alwayInScreen) HoldOnScreen(x, y);
    return _uiCamera->ScreenToWorldPoint({x, y, screen.z});
}

void UIFollowTarget::HoldOnScreen(float& x, float& y)
{
    const int32_t width = Engine::Screen::Width();
    const int32_t height = Engine::Screen::Height();
    Engine::Vector2 pivot = rectTran ? rectTran->pivot() : originPivot;
    bool clamped = false;
    if (x < static_cast<float>(Margin(width, hOffset))) {
        x = 0.0f;
        pivot.x = leftAnchor;
        clamped = true;
    }
    if (x > static_cast<float>(width)) {
        x = static_cast<float>(width);
        pivot.x = rightAnchor;
        clamped = true;
    }
    if (y < 0.0f) {
        y = 0.0f;
        pivot.y = bottomAnchor;
        clamped = true;
    }
    if (y > static_cast<float>(static_cast<int64_t>(height) - Margin(height, hOffset))) {
        y = static_cast<float>(height);
        pivot.y = topAnchor;
        clamped = true;
    }
    if (rectTran) rectTran->pivot(pivot);

    const Engine::Ref<Engine::SceneNode> node = Node();
    const bool onTop = y < static_cast<float>(posForTop);
    Engine::Ref<Engine::UI::Canvas> canvas = node->GetComponent<Engine::UI::Canvas>();
    if (onTop && !canvas) canvas = node->AddComponent<Engine::UI::Canvas>();
    if (canvas) canvas->overrideSorting(clamped && onTop);

    const Engine::Ref<UISpriteChange> background = bgTran ? bgTran->GetComponent<UISpriteChange>() : nullptr;
    Engine::Ref<Engine::UI::GraphicRaycaster> raycaster = node->GetComponent<Engine::UI::GraphicRaycaster>();
    if (clamped) {
        _isUpdateScale = false;
        GetTransform()->LocalScale({_changeScale, _changeScale, _changeScale});
        if (background) background->SetSprite(UISpriteState::HighLighted);
        if (raycaster) raycaster->Enabled(false);
    } else {
        _isUpdateScale = true;
        if (rectTran) rectTran->pivot(originPivot);
        if (background) background->SetSprite(UISpriteState::Normal);
        if (raycaster) {
            raycaster->Enabled(true);
        } else {
            node->AddComponent<Engine::UI::GraphicRaycaster>();
        }
    }
    if (arrowTran) arrowTran->Node()->SetActive(!clamped);
    if (textTran) textTran->Node()->SetActive(!clamped);
}

bool UIFollowTarget::UpdatePosition()
{
    const Engine::Ref<Engine::Transform> transform = GetTransform();
    if (!transform || NotNeedCalc()) return false;
    const Engine::Ref<Engine::Transform> parent = transform->Parent();
    if (!parent) return false;
    const SharedState& shared = Shared();
    const Engine::Vector3 world = GetNowPosition();
    const Engine::Vector3 local = parent->WorldToLocalMatrix().MultiplyVector(world);
    const bool inHalfBound = -shared._uiRectHalfWidth <= local.x && local.x <= shared._uiRectHalfWidth &&
                             -shared._uiRectHalfHeight <= local.y && local.y <= shared._uiRectHalfHeight;
    const Engine::Vector3 current = transform->LocalPosition();
    const bool wasInside = -shared._uiRectBoundWidth < current.x && current.x < shared._uiRectBoundWidth &&
                           -shared._uiRectHalfHeight < current.y && current.y < shared._uiRectHalfHeight;
    if (!inHalfBound && !wasInside) return false;
    transform->LocalPosition({local.x, local.y, 0.0f});
    return true;
}

}  // namespace UIWidget
