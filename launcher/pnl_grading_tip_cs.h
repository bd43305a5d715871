#pragma once
// PnlGradingTipCs: the content-rating (grading) tip panel: the grading text
// of the update information and a close button that asks NativeMain to hide
// the panel.
//
// Engine callbacks: before its first frame the content's canvas gets a
// LoginCanvasAdapter, the close button is bound (its code-added listeners
// are replaced) and the content shows the grading text. Fields may be none;
// the part that needs a missing one is skipped.
//
// Lifetime: created at the scene's top level by NativeMain on the first
// request, then hidden, shown or destroyed by it. Threading: main thread only.

#include "common/ui_button.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/text.h"

namespace NativeScripts {

class PnlGradingTipCs : public Engine::Component {
    ENGINE_TYPE(PnlGradingTipCs, "PnlGradingTipCs", Engine::Component)

public:
    PnlGradingTipCs() = default;

    // Editor fields.
    Engine::Ref<UIButton> btnClose;
    Engine::Ref<Engine::UI::Text> content;

protected:
    void OnStart() override;
};

}  // namespace NativeScripts
