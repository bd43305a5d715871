// The screen observer on the launcher's own views, in process: what it
// prints and traces, and how it answers dialogs.
#include "app/screen_observer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher_templates.h"
#include "launcher/login_view.h"
#include "launcher/pnl_confirm_cs.h"
#include "launcher/progress_bar_view.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/object_template.h"
#include "platform/engine/testing/test_player.h"

namespace AppTests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Engine::Ref;
using Engine::SceneNode;
using LauncherApp::ScreenObserver;

// The trace records of one kind, as compact JSON texts without "kind".
std::vector<std::string> Records(const Engine::TraceCapture& trace, const std::string& kind)
{
    std::vector<std::string> records;
    for (const std::string& line : trace.Lines()) {
        // ordered_json keeps the keys in the order they were written, which the expected texts
        // rely on. Plain nlohmann::json would sort them and put "fill" before "visible" in a
        // progress record.
        nlohmann::ordered_json record = nlohmann::ordered_json::parse(line);
        if (record["kind"] != kind) continue;
        record.erase("kind");
        records.push_back(record.dump());
    }
    return records;
}

std::string StepRecord(const std::string& text)
{
    // The text goes in without JSON escaping, so it must not contain quotes or backslashes; step
    // texts such as "(S001)" fit.
    return R"({"node":"ProcessTxt","text":")" + text + R"(","visible":true})";
}

// Builds a login scene from the launcher's ordinary templates, with the confirm dialog as a child
// of it. These templates are not wrapped by an observer, so an observer made in a test has to find
// the views when a frame is stepped.
class ScreenObserverTest : public ::testing::Test {
protected:
    ScreenObserverTest()
    {
        Engine::Log::SetConsoleEnabled(false);
        // Registration has to come before the Instantiate calls, which use the templates it
        // returns.
        templates_ = NativeScripts::RegisterLauncherTemplates();
        loginScene_ = Engine::Instantiate(templates_.login);
        view_ = loginScene_->GetComponentsInChildren<NativeScripts::LoginView>().front();
        dialog_ = Engine::Instantiate(templates_.confirmDialog, loginScene_->GetTransform())
                      ->GetComponent<NativeScripts::PnlConfirmCs>();
    }

    // The qualification is needed: a bare Records would find this member, which hides the free
    // function of the same name.
    std::vector<std::string> Records(const std::string& kind) const { return AppTests::Records(trace_, kind); }

    // Declared first, the player is constructed before the scene is built and destroyed after the
    // scene references and the trace, since members are destroyed in reverse order.
    Engine::TestPlayer player_;
    Engine::TraceCapture trace_;
    NativeScripts::LauncherTemplates templates_;
    Ref<SceneNode> loginScene_;
    Ref<NativeScripts::LoginView> view_;
    Ref<NativeScripts::PnlConfirmCs> dialog_;
    std::ostringstream out_;
};

TEST_F(ScreenObserverTest, ReportsEveryStepLineOnceTheLabelIsWatched)
{
    ScreenObserver observer(out_, {});
    view_->SetLoginProcess("001");
    player_.StepFrame();  // first look: the label is watched from here on
    view_->SetLoginProcess("003");
    // Looking at the label once per frame would miss "(S003)", because it is already overwritten
    // when the next frame runs. Expecting both texts requires each change to be reported as it
    // happens.
    view_->SetLoginProcess("004");  // within one frame: both reported
    player_.StepFrame();
    player_.StepFrame();  // nothing new

    EXPECT_THAT(Records("label"), ElementsAre(StepRecord("(S001)"), StepRecord("(S003)"), StepRecord("(S004)")));
    EXPECT_EQ(out_.str(), "[screen] step: (S001)\n[screen] step: (S003)\n[screen] step: (S004)\n");
}

// The login screen built from the template the observer wraps, as the app
// registers it; no other login screen exists.
class WatchedLoginScreenTest : public ::testing::Test {
protected:
    WatchedLoginScreenTest() { Engine::Log::SetConsoleEnabled(false); }

    // Swaps only the login builder for the observer's wrapper and leaves the other default
    // builders alone. The wrapper must be in place before registration, because the returned
    // template is the one the tests instantiate.
    Engine::ObjectTemplate WatchedLoginTemplate(ScreenObserver& observer)
    {
        NativeScripts::LauncherTemplateBuilders builders = NativeScripts::MakeLauncherTemplateBuilders();
        builders.login = observer.WatchingLoginScreen(std::move(builders.login));
        return NativeScripts::RegisterLauncherTemplates(std::move(builders)).login;
    }

    static Ref<NativeScripts::LoginView> ViewOf(const Ref<SceneNode>& loginScene)
    {
        return loginScene->GetComponentsInChildren<NativeScripts::LoginView>().front();
    }

    Engine::TestPlayer player_;
    Engine::TraceCapture trace_;
    std::ostringstream out_;
};

TEST_F(WatchedLoginScreenTest, ReportsTheStepsPassedBeforeTheFirstLook)
{
    ScreenObserver observer(out_, {});
    // Instantiating runs the wrapped builder, so the label is already watched when the view comes
    // back, before any frame.
    const Ref<NativeScripts::LoginView> view = ViewOf(Engine::Instantiate(WatchedLoginTemplate(observer)));
    // Built and taken through its first steps before any frame, as the
    // launcher's first frame does.
    view->SetLoginProcess("001");
    view->SetLoginProcess("003");
    view->SetLoginProcess("004");
    player_.StepFrame();  // the first look finds nothing new
    // A step after the first look shows that the label is not watched a second time: "(S005)" must
    // be reported exactly once.
    view->SetLoginProcess("005");
    player_.StepFrame();

    EXPECT_THAT(Records(trace_, "label"),
                ElementsAre(StepRecord("(S001)"), StepRecord("(S003)"), StepRecord("(S004)"), StepRecord("(S005)")));
    EXPECT_EQ(out_.str(),
              "[screen] step: (S001)\n[screen] step: (S003)\n[screen] step: (S004)\n[screen] step: (S005)\n");
}

TEST_F(WatchedLoginScreenTest, TheWrappedBuilderOnlyBuildsOnceTheObserverIsGone)
{
    // Declared outside the block so that the template, and the wrapped builder in it, outlives the
    // observer.
    Engine::ObjectTemplate login;
    {
        ScreenObserver observer(out_, {});
        login = WatchedLoginTemplate(observer);
    }
    // The builder runs only now, with the observer already destroyed. It must still produce a
    // working login screen, while nothing is traced or printed for it.
    const Ref<NativeScripts::LoginView> view = ViewOf(Engine::Instantiate(login));
    view->SetLoginProcess("001");
    player_.StepFrame();

    EXPECT_EQ(view->m_LoginProcessTxt->text(), "(S001)");
    EXPECT_TRUE(Records(trace_, "label").empty());
    EXPECT_EQ(out_.str(), "");
}

TEST_F(ScreenObserverTest, ShowsTheProgressBarAsATextBar)
{
    ScreenObserver observer(out_, {});
    const Ref<NativeScripts::ProgressBarView> bar =
        Engine::Instantiate(templates_.progressBar, loginScene_->GetTransform())
            ->GetComponent<NativeScripts::ProgressBarView>();
    player_.StepFrame();
    EXPECT_TRUE(Records("progress").empty());  // a hidden bar shows nothing

    bar->IsShow(true);
    // The three calls fall within one frame and yield a single progress record, unlike label
    // changes, which are reported one by one. The trace shows 0.225f widened to double, hence
    // 0.22499999403953552, while the printed bar fills 5 of its 20 cells and the text reads 22%.
    bar->SetProgress(0.225f);
    bar->SetTips("正在初始化游戏...");
    player_.StepFrame();
    bar->IsShow(false);
    // Hiding gives one more record, with fill, text and tips reset, so the last values of the bar
    // are not carried into it.
    player_.StepFrame();

    EXPECT_THAT(Records("progress"),
                ElementsAre(R"({"visible":true,"fill":0.22499999403953552,"text":"22%","tips":"正在初始化游戏..."})",
                            R"({"visible":false,"fill":0.0,"text":"","tips":""})"));
    EXPECT_EQ(out_.str(), "[screen] progress [#####---------------] 22% 正在初始化游戏...\n[screen] progress hidden\n");
}

TEST_F(ScreenObserverTest, PressesTheScriptedAnswerInALaterFrameThroughTheButton)
{
    std::vector<std::string> calls;
    ScreenObserver observer(out_, LauncherApp::ScriptedAnswers({"cancel"}));
    player_.StepFrame();  // the dialog hides itself before its first frame
    dialog_->SetButtonLabel("重试", "退出游戏");
    // Each callback records its own name, so pressing the wrong button would show up as "confirm"
    // in calls.
    dialog_->Show("连接错误", "line one\nline two", [&] { calls.push_back("confirm"); },
                  [&] { calls.push_back("cancel"); });
    // Seeing and pressing take separate frames: after this one the dialog has been noticed but no
    // callback may have run.
    player_.StepFrame();  // seen
    EXPECT_TRUE(calls.empty());
    player_.StepFrame();  // pressed
    EXPECT_THAT(calls, ElementsAre("cancel"));
    EXPECT_FALSE(dialog_->Node()->ActiveInHierarchy());

    // The line break in the content stays a JSON escape within one trace record, whereas the
    // printed form below gives each content line its own indented row.
    EXPECT_THAT(Records("dialog"),
                ElementsAre(R"({"event":"show","title":"连接错误","content":"line one\nline two","confirm":"重试","cancel":"退出游戏"})",
                            R"({"event":"answer","answer":"cancel","button":"退出游戏"})", R"({"event":"hide"})"));
    EXPECT_EQ(out_.str(),
              "[screen] dialog: 连接错误\n"
              "           line one\n"
              "           line two\n"
              "           [重试] [退出游戏] \n"
              "[screen] pressed [退出游戏] (cancel)\n"
              "[screen] dialog closed\n");
}

TEST_F(ScreenObserverTest, LeavesTheDialogWaitingWithoutAFittingAnswer)
{
    struct Case {
        std::vector<std::string> answers;
        std::string line;
    };
    // The first case has no scripted answer at all. The second has "cancel", but the dialog is
    // shown with an empty cancel label and so offers only the confirm button.
    const Case cases[] = {
        {{}, "[screen] no answer for this dialog: waiting\n"},
        {{"cancel"}, "[screen] answer \"cancel\" has no button in this dialog: waiting\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bool pressed = false;
        // A fresh stream for each case keeps the output of one from satisfying the check of the
        // next.
        std::ostringstream out;
        {
            // The inner block ends the observer before the checks and before the next case creates
            // its own, so two observers never watch the dialog together.
            ScreenObserver observer(out, LauncherApp::ScriptedAnswers(c.answers));
            // This frame has to pass before Show, as the dialog hides itself ahead of its first
            // frame and would undo an earlier Show.
            player_.StepFrame();
            dialog_->SetButtonLabel("马上更新", "");
            dialog_->Show("发现新版本", "text", [&] { pressed = true; }, {});
            // One frame to see the dialog and one in which a press would come, plus another to
            // show that it keeps waiting.
            player_.StepFrames(3);
        }
        EXPECT_FALSE(pressed);
        EXPECT_TRUE(dialog_->Node()->ActiveInHierarchy());
        EXPECT_THAT(out.str(), HasSubstr(c.line));
        EXPECT_EQ(out.str().find("pressed"), std::string::npos);
        // Closes the dialog that was left waiting, so the next case starts from a hidden one.
        dialog_->Hide();
    }
}

TEST(TerminalAnswers, AsksUntilTheLineIsAnAnswer)
{
    // "yes" is not an answer, so the question is printed again and "cancel" is read next. That
    // makes two identical prompts for one call.
    std::istringstream in("yes\ncancel\n");
    std::ostringstream out;
    const LauncherApp::DialogAnswers answers = LauncherApp::TerminalAnswers(in, out);
    const LauncherApp::DialogView dialog{"t", "c", {"重试", "退出游戏"}};
    EXPECT_EQ(answers(dialog), "cancel");
    EXPECT_EQ(out.str(), "[screen] press which button? confirm [重试] or cancel [退出游戏]: "
                         "[screen] press which button? confirm [重试] or cancel [退出游戏]: ");
    // Both lines are used up, so reading fails and the call returns no answer instead of asking
    // forever.
    EXPECT_EQ(answers(dialog), std::nullopt);  // the terminal closed
}

}  // namespace
}  // namespace AppTests
