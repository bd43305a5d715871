#pragma once
// LoginView: the launcher's login screen: the step line "(S005)", the
// version line, the warning, age and delay tips, the logo, the background
// that is scaled to cover the screen, and the content-rating (grading)
// button that opens the grading tip panel through NativeMain.
//
// The fields are wired by the login screen's object template; any of them
// may be none (or destroyed later), and every operation then skips the part
// that needs it.
//
// Engine callbacks: before its first frame the logo takes its sprite's
// native size, the grading and customer-service buttons are hidden and the
// logo's canvas gets a LoginCanvasAdapter. While enabled, the background fit
// runs in every canvas will-render event and acts only when the screen size
// changed since the last fit. When destroyed it asks NativeMain to destroy
// the grading tip panel.
//
// Lifetime: lives under the login screen's root ("login_scene/login_view").
// The grading button's listener holds a weak handle, so it does nothing once
// the view is gone. Threading: main thread only.

#include <cstdint>
#include <string_view>
#include <utility>

#include "common/ui_button.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace NativeScripts {

class LoginView : public Engine::Component {
    ENGINE_TYPE(LoginView, "LoginView", Engine::Component)

public:
    LoginView() = default;

    // Editor fields.
    Engine::Ref<Engine::UI::Text> m_LoginProcessTxt;
    Engine::Ref<Engine::UI::Text> m_VersionTxt;
    Engine::Ref<Engine::UI::Image> m_LogoImg;
    Engine::Ref<Engine::UI::Image> m_BgImg;
    Engine::Ref<UIButton> m_GradingBtn;
    Engine::Ref<Engine::UI::Text> m_WarningTxt;
    Engine::Ref<Engine::UI::Text> m_AgeTxt;
    Engine::Ref<Engine::UI::Text> m_DelayTipTxt;
    Engine::Ref<UIButton> m_CustomerServiceBtn;

    // The step line: "(S{0})" with the step code ("005" shows "(S005)").
    void SetLoginProcess(std::string_view process);
    // The version line: "V{0} ({1})" with the patch version and the app version.
    void SetVersionTip(std::string_view version);
    // The warning and age tips of the update information; an empty or
    // missing tip leaves the label's text as it is.
    void SetWarningTip();
    void SetAgeTip();
    void ShowDelayTip(std::string_view content);
    // Shows the grading button when the update information has a grading
    // text; a click opens the grading tip panel, at most once per second of
    // real time.
    void ShowGradingTip();
    // The customer-service button stays hidden: nothing to do.
    void ShowCustomerServiceBtn() {}

protected:
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Scales the background to cover the screen; see login_view.cpp.
    void FitBackground();
    void OnGradingClicked();

    // Real time since start-up of the last accepted grading click.
    float _lastClickTime = 0.0f;
    // The screen size of the last background fit.
    std::pair<int32_t, int32_t> _lastScreenSize{0, 0};
};

}  // namespace NativeScripts
