#pragma once
// ScreenObserver: what a person would see of the launcher's login screen,
// for a player without a display. It looks at the login screen
// ("login_scene": its LoginView, the confirm dialog PnlConfirmCs and the
// ProgressBarView) and reports every change twice: a line on the terminal
// and a trace record.
//
//   watched                                 terminal                         trace kind
//   step, version, warning, age, delay tip  "[screen] step: (S005)"          "label"    {node, text, visible}
//   grading / customer-service buttons      "[screen] grading button shown"  "button"   {node, visible}
//   progress bar                            "[screen] progress [####----] 22% tips"
//                                                                            "progress" {visible, fill, text, tips}
//   confirm dialog                          title, text, [buttons]           "dialog"   {event: show|answer|hide, ...}
//
// When it looks: once per frame, after the update pass (a
// FramePhase::PreWillRender hook), at the picture a display would show; and
// a label of the login view also the moment its text changes (through the
// graphic's dirty-vertices callback), so a step line passed through within
// one frame is still reported. The login screen is built and taken through
// its first step codes inside the first frame, before the first per-frame
// look; the login template's builder, wrapped by WatchingLoginScreen, hands
// the built view's labels over at once, so those codes are reported too.
//
// Lifetime: construct before the login screen is first built (in the app:
// before the start scene); the frame hook and the label callbacks are
// removed on destruction. A wrapped builder may outlive the observer and
// then only builds. Threading: main thread only.
//
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/object_template.h"
#include "platform/engine/ref.h"
#include "platform/ui/text.h"

namespace NativeScripts {
class LoginView;
}

namespace LauncherApp {

// The dialog as shown: its texts and its button labels, confirm first.
struct DialogView {
    std::string title;
    std::string content;
    std::vector<std::string> buttons;
    bool operator==(const DialogView&) const = default;
};

// Chooses "confirm" or "cancel" for a dialog; none to leave it waiting.
using DialogAnswers = std::function<std::optional<std::string>(const DialogView& dialog)>;

// The answers in order, then none.
DialogAnswers ScriptedAnswers(std::vector<std::string> answers);
// Asks on `out` and reads lines from `in` until one is "confirm" or
// "cancel"; none once `in` ends.
DialogAnswers TerminalAnswers(std::istream& in, std::ostream& out);

class ScreenObserver {
public:
    ScreenObserver(std::ostream& out, DialogAnswers answers);
    ~ScreenObserver();
    ScreenObserver(const ScreenObserver&) = delete;
    ScreenObserver& operator=(const ScreenObserver&) = delete;

    // The login template's builder followed by handing the built login
    // view's labels to this observer; register it as the "login_scene"
    // template before the login screen is first built.
    Engine::TemplateBuilder WatchingLoginScreen(Engine::TemplateBuilder build);

private:
    struct Label {
        std::string node;
        std::string text;
        bool visible = false;
        bool operator==(const Label&) const = default;
    };
    // A label of the login view, watched from its first sighting on.
    struct WatchedLabel {
        std::string caption;
        Engine::WeakRef<Engine::UI::Text> text;
        Engine::Delegate<void()> onChange;
        Label last;
        bool reported = false;
    };
    struct Progress {
        bool visible = false;
        float fill = 0.0f;
        std::string text;
        std::string tips;
        bool operator==(const Progress&) const = default;
    };
    struct DialogShowing {
        DialogView view;
        int32_t shownInFrame = 0;
        bool answered = false;
    };

    // One look at the screen; the frame hook's work.
    void Observe();
    // Follows the labels of `view` (none: follows nothing).
    void FollowLabels(const Engine::Ref<NativeScripts::LoginView>& view);
    void FollowLabel(WatchedLabel& watched, const Engine::Ref<Engine::UI::Text>& text);
    void ReportLabel(WatchedLabel& watched);
    void ReportButton(const std::string& caption, const Label& button);
    void ReportProgress(const Progress& progress);
    void FollowDialog();
    void ReportDialog();
    // Presses the answer's button; false when nothing was pressed.
    bool Answer(DialogShowing& showing);

    std::ostream& out_;
    DialogAnswers answers_;
    Engine::FrameHookToken hook_;
    // Fixed at construction (the callbacks point into it).
    std::vector<WatchedLabel> labels_;
    std::map<std::string, Label> buttons_;
    std::set<std::string> reportedButtons_;
    std::optional<Progress> progress_;
    std::optional<DialogShowing> dialog_;
    // Owns nothing: its weak handles tell wrapped builders whether the
    // observer still exists.
    std::shared_ptr<ScreenObserver> lifetime_;
};

}  // namespace LauncherApp
