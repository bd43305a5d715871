#pragma once
// PnlConfirmCs: the launcher's one confirm dialog, with a one-button and a
// two-button layout. Each Show sets the title and the message, replaces the
// stored confirm and cancel actions and activates the dialog's node.
//
// A button press runs its action once: when an action is stored it is
// invoked and then cleared, and then the dialog hides. So an action that
// shows the dialog again from inside the press has its new Show undone (its
// new action cleared and the dialog hidden); a step retried by an action
// must report its failure on a later frame to show the dialog again. A press
// without a stored action only hides the dialog.
//
// Engine callbacks: before its first frame the dialog hides itself and binds
// its three buttons (their code-added listeners are replaced).
//
// Lifetime: lives under the login screen's root and is reused for every
// dialog. The button listeners hold a weak handle, so a press does nothing
// once the dialog is gone. Threading: main thread only.

#include <functional>
#include <string_view>

#include "common/ui_button.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/type.h"
#include "platform/ui/text.h"

namespace NativeScripts {

class PnlConfirmCs : public Engine::Component {
    ENGINE_TYPE(PnlConfirmCs, "PnlConfirmCs", Engine::Component)

public:
    PnlConfirmCs() = default;

    // Editor fields.
    Engine::Ref<Engine::UI::Text> title;
    Engine::Ref<Engine::UI::Text> content;
    Engine::Ref<Engine::SceneNode> singleGo;
    Engine::Ref<UIButton> singleConfirmButton;
    Engine::Ref<Engine::UI::Text> singleConfirmText;
    Engine::Ref<Engine::SceneNode> doubleGo;
    Engine::Ref<UIButton> doubleCancelButton;
    Engine::Ref<Engine::UI::Text> doubleCancelText;
    Engine::Ref<UIButton> doubleConfirmButton;
    Engine::Ref<Engine::UI::Text> doubleConfirmText;

    // An empty cancel label chooses the one-button layout with the confirm
    // label; otherwise the two-button layout with both labels.
    void SetButtonLabel(std::string_view confirmLabel, std::string_view cancelLabel);
    // Either action may be empty.
    void Show(std::string_view titleStr, std::string_view contentStr, std::function<void()> confirm,
              std::function<void()> cancel);
    void Hide();

protected:
    void OnStart() override;

private:
    // Invokes the action when set, clears it, then hides.
    void RunAction(std::function<void()> PnlConfirmCs::*action);
    void BindButton(const Engine::Ref<UIButton>& button, std::function<void()> PnlConfirmCs::*action);

    std::function<void()> _confirmAction;
    std::function<void()> _cancelAction;
};

}  // namespace NativeScripts
