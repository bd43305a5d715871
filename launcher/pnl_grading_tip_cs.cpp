/*
 * Sets the panel up once, at start, in steps that check their own fields; the text is read only
 * here, so update information loaded later does not reach a panel that has already started.
 */
#include "launcher/pnl_grading_tip_cs.h"

#include "common/scene_object_extensions.h"
#include "launcher/game_utils.h"
#include "launcher/login_canvas_adapter.h"
#include "launcher/native_main.h"
#include "platform/ui/canvas.h"

namespace NativeScripts {

void PnlGradingTipCs::OnStart()
{
    if (content) {
        if (Engine::Ref<Engine::UI::Canvas> contentCanvas = content->canvas()) {
            Common::SceneObjectExtensions::GetOrAddComponent<LoginCanvasAdapter>(contentCanvas->Node());
        }
    }
    if (btnClose) {
        UIButton::ButtonClickedEvent& onClick = btnClose->onClick();
        onClick.RemoveAllListeners();
        onClick.AddListener([] {
            // Looked up at press time, so the listener captures nothing and does nothing without
            // an instance.
            if (Engine::Ref<NativeMain> launcher = NativeMain::Instance()) launcher->HideGradingUI();
        });
    }
    if (content) content->text(GameUtils::CheckGradingTip().value_or(""));
}

}  // namespace NativeScripts
