// Host -> engine callbacks: registered through setObjectName, queued from any
// thread, delivered on the main thread to the named node at a frame's start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/component.h"
#include "platform/engine/component_messages.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/host/java_bridge.h"
#include "platform/host/recording_host.h"

namespace HostTests {

// Keeps the texts it receives and the thread it received them on.
class CallbackSink : public Engine::Component {
    ENGINE_TYPE(CallbackSink, "HostTests.CallbackSink", Engine::Component)

public:
    std::vector<std::string> received;
    // Grows in step with received: entry i is the thread that delivered text i.
    std::vector<std::thread::id> threads;

private:
    static void DeclareMessages(Engine::MessageTable<CallbackSink>& messages)
    {
        // This string has to equal the method name RegisterTarget passes to setObjectName, since
        // the callback is addressed by node name and message name.
        messages.Add("OnVSDKCallbackFromPlatform", &CallbackSink::OnCallback);
    }

    void OnCallback(const std::string& text)
    {
        received.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
};

namespace {

using namespace Engine::Host;
using testing::ElementsAre;

// Registers through the static Java call rather than on the recording host directly, so the host
// has to pick the target out of the two arguments: node name first, then message name.
void RegisterTarget()
{
    JavaBridge::CallStatic(kSdkCallbackClass, "setObjectName", "(Ljava/lang/String;Ljava/lang/String;)V",
                           "VSDKManager", "OnVSDKCallbackFromPlatform");
}

TEST(HostCallbackTest, CallbacksFromAnotherThreadReachTheNamedNodeOnTheMainThread)
{
    Engine::TestPlayer player;
    Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("VSDKManager");
    Engine::Ref<CallbackSink> sink = node->AddComponent<CallbackSink>();
    Engine::SceneNode::Create("Other")->AddComponent<CallbackSink>();
    RegisterTarget();
    RecordingHost& host = RecordingHost::Installed();
    // Asserted, because the next two lines dereference the target.
    ASSERT_TRUE(host.CallbackTarget());
    EXPECT_EQ(host.CallbackTarget()->objectName, "VSDKManager");
    EXPECT_EQ(host.CallbackTarget()->methodName, "OnVSDKCallbackFromPlatform");

    std::thread sender([&host] {
        host.SendCallback(R"({"eventType":1,"code":0})");
        host.SendCallback(R"({"eventType":2,"code":-1})");
    });
    // Joining before the check makes an empty list meaningful: both callbacks have been sent by
    // then, so they are queued and not merely late.
    sender.join();
    EXPECT_TRUE(sink->received.empty());  // nothing before the next frame

    player.StepFrame();
    EXPECT_THAT(sink->received, ElementsAre(R"({"eventType":1,"code":0})", R"({"eventType":2,"code":-1})"));
    // StepFrame runs on the test's own thread, which is therefore the main thread here; the
    // sender's id must not appear.
    EXPECT_THAT(sink->threads, ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
}

TEST(HostCallbackTest, CallbacksAreTracedWithTheirTarget)
{
    Engine::TestPlayer player;
    RegisterTarget();
    // Starts after RegisterTarget so that the setObjectName call leaves no record among the
    // captured lines.
    Engine::TraceCapture trace;
    // No frame is stepped in this test, so the record has to be written when the callback is sent,
    // not when it is delivered.
    RecordingHost::Installed().SendCallback(R"({"eventType":1})");
    EXPECT_THAT(trace.Lines(),
                ElementsAre(R"({"kind":"host","call":"callback","object":"VSDKManager",)"
                            R"("method":"OnVSDKCallbackFromPlatform","text":"{\"eventType\":1}"})"));
}

TEST(HostCallbackTest, ACallbackBeforeRegistrationIsDroppedWithAWarning)
{
    Engine::TestPlayer player;
    // The node and its handler exist already, which leaves the missing registration as the reason
    // for the drop.
    Engine::Ref<CallbackSink> sink = Engine::SceneNode::Create("VSDKManager")->AddComponent<CallbackSink>();
    Engine::LogCapture log;
    EXPECT_FALSE(RecordingHost::Installed().SendCallback("{}"));
    // Gives a callback that was queued despite the false result the chance to show up in the sink.
    player.StepFrame();
    EXPECT_TRUE(sink->received.empty());
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "no object registered through setObjectName"), 1);
}

TEST(HostCallbackTest, TheTestResetInstallsAFreshHost)
{
    {
        Engine::TestPlayer player;
        RegisterTarget();
        EXPECT_FALSE(RecordingHost::Installed().Calls().empty());
    }
    Engine::TestPlayer player;
    // Looks the host up again instead of keeping a reference from the inner scope, because the
    // reset replaces the object.
    EXPECT_TRUE(RecordingHost::Installed().Calls().empty());
    EXPECT_FALSE(RecordingHost::Installed().CallbackTarget());
}

}  // namespace
}  // namespace HostTests
