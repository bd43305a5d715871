/*
 * Drives one reusable dialog: Show fills the texts and stores the two actions, a button press
 * reaches them through RunAction, and Hide only deactivates the node. Both confirm buttons share
 * one stored action, so the layout picked by SetButtonLabel has no effect on what a confirm runs.
 * Show leaves layout and labels as they were; a caller sets those separately.
 */
#include "launcher/pnl_confirm_cs.h"

#include <string>
#include <utility>

namespace NativeScripts {

namespace {

void SetText(const Engine::Ref<Engine::UI::Text>& label, std::string_view text)
{
    if (label) label->text(std::string(text));
}

void SetActive(const Engine::Ref<Engine::SceneNode>& node, bool active)
{
    if (node) node->SetActive(active);
}

}  // namespace

void PnlConfirmCs::SetButtonLabel(std::string_view confirmLabel, std::string_view cancelLabel)
{
    const bool singleButton = cancelLabel.empty();
    SetActive(singleGo, singleButton);
    SetActive(doubleGo, !singleButton);
    if (singleButton) {
        SetText(singleConfirmText, confirmLabel);
    } else {
        SetText(doubleConfirmText, confirmLabel);
        SetText(doubleCancelText, cancelLabel);
    }
}

void PnlConfirmCs::Show(std::string_view titleStr, std::string_view contentStr, std::function<void()> confirm,
                        std::function<void()> cancel)
{
    SetText(title, titleStr);
    SetText(content, contentStr);
    // Both slots are overwritten, so an empty action also drops one left by an earlier Show that
    // was hidden without a press.
    _confirmAction = std::move(confirm);
    _cancelAction = std::move(cancel);
    SetActive(Node(), true);
}

void PnlConfirmCs::Hide()
{
    SetActive(Node(), false);
}

void PnlConfirmCs::OnStart()
{
    Hide();
    BindButton(singleConfirmButton, &PnlConfirmCs::_confirmAction);
    BindButton(doubleConfirmButton, &PnlConfirmCs::_confirmAction);
    BindButton(doubleCancelButton, &PnlConfirmCs::_cancelAction);
}

// The pointer to member names the slot and not the callable in it, so one binding at start serves
// each later Show.
void PnlConfirmCs::BindButton(const Engine::Ref<UIButton>& button, std::function<void()> PnlConfirmCs::*action)
{
    if (!button) return;
    UIButton::ButtonClickedEvent& onClick = button->onClick();
    // Cleared first, so binding again would still leave one listener per button.
    onClick.RemoveAllListeners();
    Engine::WeakRef<PnlConfirmCs> self(Engine::Ref<PnlConfirmCs>(this));
    onClick.AddListener([self, action] {
        if (Engine::Ref<PnlConfirmCs> dialog = self.Lock()) dialog->RunAction(action);
    });
}

void PnlConfirmCs::RunAction(std::function<void()> PnlConfirmCs::*action)
{
    std::function<void()>& stored = this->*action;
    if (stored) {
        // Invoked through a copy: the action may replace the stored one (a
        // Show from inside it), which must not destroy the running callable.
        const std::function<void()> running = stored;
        running();
        stored = nullptr;
    }
    Hide();
}

}  // namespace NativeScripts
