/*
 * Turns the state of the login scene into terminal lines and trace records, and presses dialog
 * buttons for an answer source. A per-frame look finds the views afresh, reduces them to small
 * value snapshots and compares these with the last ones kept, so a line appears when something
 * differs. Labels have a second way in: a dirty-vertices callback runs the same comparison, so a
 * change caught there is not repeated by the next look. A dialog is first reported as shown, then
 * answered in a later frame, then looked at again at once to report what the press did.
 */
#include "app/screen_observer.h"

#include <cmath>
#include <istream>
#include <memory>
#include <string_view>

#include "common/ui_button.h"
#include "launcher/login_view.h"
#include "launcher/pnl_confirm_cs.h"
#include "launcher/progress_bar_view.h"
#include "platform/core/trace.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/time.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_system.h"
#include "platform/ui/execute_events.h"
#include "platform/ui/text.h"

namespace LauncherApp {

namespace {

using NativeScripts::LoginView;
using NativeScripts::PnlConfirmCs;
using NativeScripts::ProgressBarView;

constexpr std::string_view kPrefix = "[screen] ";
// One cell stands for 5 %: a fill of 0.22 gives 4.4 cells, which rounds to 4.
constexpr int kBarWidth = 20;

// The login view's labels and buttons as the terminal names them.
struct LabelField {
    const char* caption;
    // A pointer to member, so the table can be applied to whichever view the current look has
    // found.
    Engine::Ref<Engine::UI::Text> LoginView::*text;
};
// The order matters: the constructor fills labels_ from this table and FollowLabels pairs the two
// by index.
constexpr LabelField kLabelFields[] = {
    {"step", &LoginView::m_LoginProcessTxt}, {"version", &LoginView::m_VersionTxt},
    {"warning", &LoginView::m_WarningTxt},   {"age", &LoginView::m_AgeTxt},
    {"delay tip", &LoginView::m_DelayTipTxt},
};
struct ButtonField {
    const char* caption;
    Engine::Ref<UIButton> LoginView::*button;
};
// The caption is also the key in buttons_ and reportedButtons_, so two entries must not share one.
constexpr ButtonField kButtonFields[] = {
    {"grading button", &LoginView::m_GradingBtn},
    {"customer-service button", &LoginView::m_CustomerServiceBtn},
};

// A missing component or node counts as hidden, and so does a node below an inactive parent.
bool Visible(const Engine::Ref<Engine::Component>& component)
{
    return component && component->Node() && component->Node()->ActiveInHierarchy();
}

// An empty name doubles as the mark for "not there": ReportLabel and ReportButton write nothing
// for it.
std::string NodeName(const Engine::Ref<Engine::Component>& component)
{
    return component && component->Node() ? component->Node()->Name() : std::string();
}

std::string TextOf(const Engine::Ref<Engine::UI::Text>& text) { return text ? text->text() : std::string(); }

// Includes inactive nodes, because the login view is searched for before its activation and hidden
// parts must be found to be reported as hidden. With several matches the first one counts; a null
// root or no match gives a null reference.
template <class T>
Engine::Ref<T> FindUnder(const Engine::Ref<Engine::SceneNode>& root)
{
    if (!root) return {};
    const auto found = root->GetComponentsInChildren<T>(/*includeInactive=*/true);
    return found.empty() ? Engine::Ref<T>() : found.front();
}

// "[#########-----------]" for a fraction; non-finite fills nothing.
std::string TextBar(float fill)
{
    // The clamp keeps the cell count within 0..20. Without it a fill above 1 would make the count
    // of dashes negative, which turns into a huge string length. The finite test comes first
    // because clamping alone would turn positive infinity into a full bar.
    const float clamped = std::isfinite(fill) ? std::fmin(std::fmax(fill, 0.0f), 1.0f) : 0.0f;
    const int filled = static_cast<int>(std::lround(clamped * kBarWidth));
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
}

// Continuation lines of a multi-line text, indented under the prefix.
std::string Indented(const std::string& text)
{
    std::string result;
    for (char c : text) {
        result += c;
        // The prefix has 9 characters, so a continuation line starts with 11 spaces.
        if (c == '\n') result += std::string(kPrefix.size() + 2, ' ');
    }
    return result;
}

// The two-button group is tested first and wins if both groups are active. The number of labels
// put here is what ButtonFor later reads as the layout.
DialogView ViewOf(const PnlConfirmCs& panel)
{
    DialogView view{TextOf(panel.title), TextOf(panel.content), {}};
    if (panel.doubleGo && panel.doubleGo->ActiveInHierarchy()) {
        view.buttons = {TextOf(panel.doubleConfirmText), TextOf(panel.doubleCancelText)};
    } else if (panel.singleGo && panel.singleGo->ActiveInHierarchy()) {
        view.buttons = {TextOf(panel.singleConfirmText)};
    }
    return view;
}

// The button an answer stands for in the dialog's current layout.
Engine::Ref<UIButton> ButtonFor(const PnlConfirmCs& panel, const DialogView& view, const std::string& answer)
{
    const bool twoButtons = view.buttons.size() == 2;
    if (answer == "confirm") return twoButtons ? panel.doubleConfirmButton : panel.singleConfirmButton;
    // "cancel" in a one-button dialog, like an unknown word, finds no button; Answer reports that
    // and leaves the dialog waiting.
    if (answer == "cancel" && twoButtons) return panel.doubleCancelButton;
    return {};
}

}  // namespace

DialogAnswers ScriptedAnswers(std::vector<std::string> answers)
{
    // The position sits behind a shared pointer because std::function copies its callable: copies
    // go on with one common sequence instead of each starting its own. It also lets the lambda,
    // whose captures are const, move the position on.
    auto next = std::make_shared<size_t>(0);
    return [answers = std::move(answers), next](const DialogView&) -> std::optional<std::string> {
        if (*next >= answers.size()) return std::nullopt;
        return answers[(*next)++];
    };
}

DialogAnswers TerminalAnswers(std::istream& in, std::ostream& out)
{
    // Both streams are held by reference and must outlive the returned function. Reading blocks
    // the calling thread, so the frame loop stands still until a line arrives or the input ends.
    return [&in, &out](const DialogView& dialog) -> std::optional<std::string> {
        while (true) {
            out << kPrefix << "press which button? confirm [" << (dialog.buttons.empty() ? "" : dialog.buttons[0])
                << "]";
            if (dialog.buttons.size() == 2) out << " or cancel [" << dialog.buttons[1] << "]";
            out << ": " << std::flush;
            std::string line;
            if (!std::getline(in, line)) return std::nullopt;
            // The match is exact, so a line with other case or extra spaces brings the question up
            // again. "cancel" is accepted here even when one button is offered; ButtonFor sorts
            // that out.
            if (line == "confirm" || line == "cancel") return line;
        }
    };
}

// The shared pointer gets a deleter that does nothing, since this object is owned elsewhere and
// the default deleter would delete it a second time.
ScreenObserver::ScreenObserver(std::ostream& out, DialogAnswers answers)
    : out_(out),
      answers_(std::move(answers)),
      hook_(Engine::FrameLoop::AddFrameHook(Engine::FramePhase::PreWillRender, [this] { Observe(); })),
      lifetime_(this, [](ScreenObserver*) {})
{
    // Growing the vector moves its entries, which is harmless here because no callback refers to
    // one yet. FollowLabel later captures entries by reference, so nothing may be added or removed
    // after this.
    for (const LabelField& field : kLabelFields) labels_.push_back({field.caption, {}, {}, {}});
}

ScreenObserver::~ScreenObserver()
{
    // The hook and the label callbacks capture this object, so they are taken back before its
    // members go. Labels that no longer exist fail to lock and are skipped.
    Engine::FrameLoop::RemoveFrameHook(hook_);
    for (WatchedLabel& watched : labels_) {
        if (const auto text = watched.text.Lock()) text->UnregisterDirtyVerticesCallback(watched.onChange);
    }
}

Engine::TemplateBuilder ScreenObserver::WatchingLoginScreen(Engine::TemplateBuilder build)
{
    // The wrapper holds a weak handle instead of a plain pointer, so a call after the observer's
    // end is noticed by the failed lock.
    return [build = std::move(build), observer = std::weak_ptr<ScreenObserver>(lifetime_)](Engine::SceneNode& root) {
        if (build) build(root);
        // The copy is still inactive here: the labels' first texts come with
        // its activation and the launcher's first steps, all reported.
        if (const auto alive = observer.lock()) {
            // The search starts at the node just built and needs no lookup by scene name. Labels
            // of an earlier login screen are let go in the same step.
            alive->FollowLabels(FindUnder<LoginView>(Engine::Ref<Engine::SceneNode>(&root)));
        }
    };
}

void ScreenObserver::Observe()
{
    const Engine::Ref<Engine::SceneNode> loginScene = Engine::SceneNode::Find("login_scene");
    const Engine::Ref<LoginView> view = FindUnder<LoginView>(loginScene);
    // Labels are compared here as well as in their callbacks, because their visibility also
    // depends on parent nodes.
    FollowLabels(view);
    for (const ButtonField& field : kButtonFields) {
        // Without a view the button is null and becomes a hidden entry with an empty name.
        // ReportButton remembers that state but writes nothing for it.
        const Engine::Ref<UIButton> button = view ? view.Get()->*field.button : nullptr;
        ReportButton(field.caption, Label{NodeName(button), {}, Visible(button)});
    }

    const Engine::Ref<ProgressBarView> bar = FindUnder<ProgressBarView>(loginScene);
    // Stays at its defaults while the bar is missing or its Info node is inactive, so two hidden
    // looks compare equal whatever values the bar holds meanwhile.
    Progress progress;
    if (bar && bar->Info && bar->Info->ActiveInHierarchy()) {
        progress = {true, bar->curProgress(), TextOf(bar->ProgressText), TextOf(bar->Tips)};
    }
    ReportProgress(progress);
    // Comes last because it may press a button: what the screen showed before the press has then
    // been reported.
    FollowDialog();
}

void ScreenObserver::FollowLabels(const Engine::Ref<LoginView>& view)
{
    for (size_t i = 0; i < labels_.size(); ++i) {
        // A null text is passed on too, so that the callback on the old label is removed when the
        // view is gone.
        FollowLabel(labels_[i], view ? view.Get()->*kLabelFields[i].text : nullptr);
    }
}

void ScreenObserver::FollowLabel(WatchedLabel& watched, const Engine::Ref<Engine::UI::Text>& text)
{
    // The callback is registered once per text object, when the object changes, and not again in
    // each frame.
    if (watched.text.Lock() != text) {
        // Must run before onChange is overwritten below, since unregistering needs the delegate
        // that was registered.
        if (const auto previous = watched.text.Lock()) previous->UnregisterDirtyVerticesCallback(watched.onChange);
        watched.text = text;
        if (text) {
            // A text change marks the label's vertices dirty at once.
            watched.onChange = Engine::Delegate<void()>([this, &watched] { ReportLabel(watched); });
            text->RegisterDirtyVerticesCallback(watched.onChange);
        }
    }
    // Runs even when the text object is the same, which is how a change of visibility alone gets
    // reported.
    ReportLabel(watched);
}

void ScreenObserver::ReportLabel(WatchedLabel& watched)
{
    const Engine::Ref<Engine::UI::Text> text = watched.text.Lock();
    const Label label = text ? Label{NodeName(text), TextOf(text), Visible(text)} : Label{};
    if (label == watched.last) return;
    // Stored before the silent return below, so an unreported state still counts as seen. A label
    // first found empty is kept quietly; when its text becomes "(S005)" that differs and is
    // written, and from then on an empty text is reported too.
    watched.last = label;
    // A label shows nothing until it first has a text.
    if (label.node.empty() || (!watched.reported && label.text.empty())) return;
    watched.reported = true;
    Engine::Trace::Record("label", {{"node", label.node}, {"text", label.text}, {"visible", label.visible}});
    if (label.visible) {
        out_ << kPrefix << watched.caption << ": " << Indented(label.text) << std::endl;
    } else {
        // The text is left out here while the trace record carries it, so a text change on a
        // hidden label writes this line again.
        out_ << kPrefix << watched.caption << " hidden" << std::endl;
    }
}

void ScreenObserver::ReportButton(const std::string& caption, const Label& button)
{
    // The first access creates an empty, hidden entry, so a button that is missing from the start
    // equals it and is passed over.
    Label& last = buttons_[caption];
    if (button == last) return;
    // Hidden buttons are worth a line only once they were shown.
    const bool wasShown = last.visible || reportedButtons_.contains(caption);
    last = button;
    if (button.node.empty() || (!button.visible && !wasShown)) return;
    reportedButtons_.insert(caption);
    Engine::Trace::Record("button", {{"node", button.node}, {"visible", button.visible}});
    out_ << kPrefix << caption << (button.visible ? " shown" : " hidden") << std::endl;
}

void ScreenObserver::ReportProgress(const Progress& progress)
{
    // Until the first report a hidden bar is no news, so a start without a bar writes nothing.
    // After that a difference in visibility, fill, text or tips is reported.
    if (progress_ ? progress == *progress_ : !progress.visible) return;
    progress_ = progress;
    // The record carries the fill as the bar gives it; the clamping is done for the terminal
    // alone.
    Engine::Trace::Record("progress", {{"visible", progress.visible},
                                       {"fill", progress.fill},
                                       {"text", progress.text},
                                       {"tips", progress.tips}});
    if (progress.visible) {
        out_ << kPrefix << "progress " << TextBar(progress.fill) << " " << progress.text << " " << progress.tips
             << std::endl;
    } else {
        out_ << kPrefix << "progress hidden" << std::endl;
    }
}

void ScreenObserver::FollowDialog()
{
    // Brings dialog_ up to date first, so an answer is not asked for a dialog that has closed or
    // been replaced since the last look.
    ReportDialog();
    // A user sees the dialog first and presses in a later frame.
    if (!dialog_ || dialog_->answered || Engine::Time::FrameCount() <= dialog_->shownInFrame) return;
    if (Answer(*dialog_)) ReportDialog();  // what the press did, before the app may quit
}

void ScreenObserver::ReportDialog()
{
    const Engine::Ref<PnlConfirmCs> panel = FindUnder<PnlConfirmCs>(Engine::SceneNode::Find("login_scene"));
    // The search also finds an inactive panel, so visibility decides whether a dialog is showing.
    const std::optional<DialogView> view = Visible(panel) ? std::optional(ViewOf(*panel)) : std::nullopt;
    if (!view) {
        if (dialog_) {
            dialog_.reset();
            Engine::Trace::Record("dialog", {{"event", "hide"}});
            out_ << kPrefix << "dialog closed" << std::endl;
        }
        return;
    }
    // Other texts or buttons count as a new dialog even if the panel never closed; the fresh
    // record below clears `answered`, so it gets an answer of its own.
    if (dialog_ && dialog_->view == *view) return;
    dialog_ = DialogShowing{*view, Engine::Time::FrameCount(), false};
    // None for a one-button dialog, which the trace can then tell from a cancel button with an
    // empty label.
    const std::optional<std::string> cancel =
        view->buttons.size() == 2 ? std::optional<std::string>(view->buttons[1]) : std::nullopt;
    Engine::Trace::Record("dialog", {{"event", "show"},
                                     {"title", view->title},
                                     {"content", view->content},
                                     {"confirm", view->buttons.empty() ? std::string() : view->buttons[0]},
                                     {"cancel", cancel}});
    out_ << kPrefix << "dialog: " << view->title << "\n"
         << std::string(kPrefix.size() + 2, ' ') << Indented(view->content) << "\n"
         << std::string(kPrefix.size() + 2, ' ');
    for (const std::string& label : view->buttons) out_ << "[" << label << "] ";
    out_ << std::endl;
}

bool ScreenObserver::Answer(DialogShowing& showing)
{
    // Set before asking, so a missing answer or button leaves the dialog waiting instead of
    // repeating the question in each frame.
    showing.answered = true;
    // An observer built without an answer function acts like one whose answers have run out.
    const std::optional<std::string> answer = answers_ ? answers_(showing.view) : std::nullopt;
    if (!answer) {
        out_ << kPrefix << "no answer for this dialog: waiting" << std::endl;
        return false;
    }
    // Looked up again because the showing keeps texts and no reference to the panel.
    const Engine::Ref<PnlConfirmCs> panel = FindUnder<PnlConfirmCs>(Engine::SceneNode::Find("login_scene"));
    const Engine::Ref<UIButton> button = panel ? ButtonFor(*panel, showing.view, *answer) : Engine::Ref<UIButton>();
    if (!button || !button->Node()) {
        out_ << kPrefix << "answer \"" << *answer << "\" has no button in this dialog: waiting" << std::endl;
        return false;
    }
    // The order is that of ViewOf, confirm first. A word other than "confirm" gets past ButtonFor
    // as "cancel" in a two-button layout, so index 1 exists.
    const std::string label = showing.view.buttons[*answer == "confirm" ? 0 : 1];
    // Written before the click is carried out, so the press stands ahead of whatever its handlers
    // report.
    Engine::Trace::Record("dialog", {{"event", "answer"}, {"answer", *answer}, {"button", label}});
    out_ << kPrefix << "pressed [" << label << "] (" << *answer << ")" << std::endl;
    Engine::UI::PointerEventData click(Engine::UI::EventSystem::current());
    click.button = Engine::UI::PointerEventData::InputButton::Left;
    // The same node is given as pressed and clicked object, which together with the fields below
    // describes one complete left click. The event goes straight to that node, so no pointer
    // position is filled in.
    click.pointerPress = click.rawPointerPress = click.pointerClick = button->Node();
    click.eligibleForClick = true;
    click.clickCount = 1;
    Engine::UI::ExecuteEvents::ExecutePointerClick(button->Node(), click);
    return true;
}

}  // namespace LauncherApp
