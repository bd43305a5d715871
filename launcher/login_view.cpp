#include "launcher/login_view.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "common/scene_object_extensions.h"
#include "launcher/game_utils.h"
#include "launcher/login_canvas_adapter.h"
#include "launcher/native_main.h"
#include "platform/engine/application.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/math/vector3.h"
#include "platform/ui/canvas.h"

namespace NativeScripts {

namespace {

// A tip of the update information worth showing: present and not empty.
std::optional<std::string> NonEmpty(std::optional<std::string> tip)
{
    if (tip && tip->empty()) return std::nullopt;
    return tip;
}

void ShowNode(const Engine::Ref<UIButton>& button, bool show)
{
    if (!button) return;
    if (Engine::Ref<Engine::SceneNode> node = button->Node()) node->SetActive(show);
}

// Seconds of real time between two accepted grading clicks.
constexpr float kGradingClickInterval = 1.0f;

}  // namespace

void LoginView::SetLoginProcess(std::string_view process)
{
    if (m_LoginProcessTxt) m_LoginProcessTxt->text(fmt::format("(S{0})", process));
}

void LoginView::SetVersionTip(std::string_view version)
{
    if (m_VersionTxt) m_VersionTxt->text(fmt::format("V{0} ({1})", version, Engine::Application::Version()));
}

void LoginView::SetWarningTip()
{
    if (!m_WarningTxt) return;
    if (std::optional<std::string> tip = NonEmpty(GameUtils::CheckWarningTip())) m_WarningTxt->text(*tip);
}

void LoginView::SetAgeTip()
{
    if (!m_AgeTxt) return;
    if (std::optional<std::string> tip = NonEmpty(GameUtils::CheckAgeTip())) m_AgeTxt->text(*tip);
}

void LoginView::ShowDelayTip(std::string_view content)
{
    if (m_DelayTipTxt) m_DelayTipTxt->text(std::string(content));
}

void LoginView::ShowGradingTip()
{
    if (!m_GradingBtn || !NonEmpty(GameUtils::CheckGradingTip())) return;
    ShowNode(m_GradingBtn, true);
    UIButton::ButtonClickedEvent& onClick = m_GradingBtn->onClick();
    onClick.RemoveAllListeners();
    // The button may outlive the view: hold it weakly.
    Engine::WeakRef<LoginView> self(Engine::Ref<LoginView>(this));
    onClick.AddListener([self] {
        if (Engine::Ref<LoginView> view = self.Lock()) view->OnGradingClicked();
    });
}

void LoginView::OnGradingClicked()
{
    const float now = Engine::Time::RealTimeSinceStartup();
    if (now - _lastClickTime < kGradingClickInterval) return;
    _lastClickTime = now;
    if (Engine::Ref<NativeMain> launcher = NativeMain::Instance()) launcher->ShowGradingTipUI();
}

void LoginView::OnEnable()
{
    Engine::UI::Canvas::willRenderCanvases().AddListener({this, &LoginView::FitBackground});
}

void LoginView::OnDisable()
{
    Engine::UI::Canvas::willRenderCanvases().RemoveListener({this, &LoginView::FitBackground});
}

void LoginView::OnStart()
{
    if (m_LogoImg) m_LogoImg->SetNativeSize();
    ShowNode(m_GradingBtn, false);
    ShowNode(m_CustomerServiceBtn, false);
    if (!m_LogoImg) return;
    if (Engine::Ref<Engine::UI::Canvas> logoCanvas = m_LogoImg->canvas()) {
        Common::SceneObjectExtensions::GetOrAddComponent<LoginCanvasAdapter>(logoCanvas->Node());
    }
}

void LoginView::OnDestroy()
{
    if (Engine::Ref<NativeMain> launcher = NativeMain::Instance()) launcher->DestroyGradingTip();
}

// Covers the screen with the background: scale 1 when the sprite at the
// canvas's scale already covers it, else the larger of the two axis ratios
// (in canvas units). Nothing is fitted, and the screen size is not taken as
// done, while the sprite or the canvas is missing or a size or the scale
// factor is not above 0: a later frame tries again. Only the canvas's own
// scale factor counts, so a canvas without a scaler is fitted as well.
void LoginView::FitBackground()
{
    const std::pair<int32_t, int32_t> screenSize{Engine::Screen::Width(), Engine::Screen::Height()};
    if (screenSize == _lastScreenSize) return;
    if (!m_BgImg) return;
    const Engine::Ref<Engine::Sprite> sprite = m_BgImg->sprite();
    const Engine::Ref<Engine::UI::Canvas> canvas = m_BgImg->canvas();
    if (!sprite || !canvas) return;

    const float w = sprite->rect().width;
    const float h = sprite->rect().height;
    const float s =
        canvas->renderMode() == Engine::UI::RenderMode::WorldSpace ? 1.0f : canvas->scaleFactor();
    if (!(w > 0.0f) || !(h > 0.0f) || !(s > 0.0f)) return;

    _lastScreenSize = screenSize;
    const auto screenWidth = static_cast<float>(screenSize.first);
    const auto screenHeight = static_cast<float>(screenSize.second);
    float scale = 1.0f;
    if (w * s < screenWidth || h * s < screenHeight) {
        scale = std::max(screenWidth / w, screenHeight / h) / s;
    }
    m_BgImg->GetTransform()->LocalScale(Engine::Vector3(scale, scale, scale));
}

}  // namespace NativeScripts
