// Host messages and named messages: delivery time and target, drops, and the
// handler parameter kinds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "platform/engine/host_messages.h"
#include "recorder.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace EngineTests {

// Answers animation-event style messages with each parameter kind.
class EventSink : public Engine::Component {
    ENGINE_TYPE(EventSink, "EngineTests.EventSink", Engine::Component)

public:
    // One entry per handled message, in order of arrival, with the argument in brackets where the
    // handler takes one.
    std::vector<std::string> received;

private:
    // Binds each message name to a member function. The function's parameter settles which kind of
    // argument the message accepts, so the name and the signature have to be kept in step with the
    // senders.
    static void DeclareMessages(Engine::MessageTable<EventSink>& messages)
    {
        messages.Add("OnAction", &EventSink::OnAction);
        messages.Add("OnActionInt", &EventSink::OnActionInt);
        messages.Add("OnActionString", &EventSink::OnActionString);
        messages.Add("OnActionFloat", &EventSink::OnActionFloat);
    }

    void OnAction() { received.push_back("OnAction"); }
    void OnActionInt(int32_t value) { received.push_back("OnActionInt(" + std::to_string(value) + ")"); }
    void OnActionString(const std::string& text) { received.push_back("OnActionString(" + text + ")"); }
    // fmt prints the shortest form, so 0.25f gives "0.25" as the test expects, where
    // std::to_string would give "0.250000".
    void OnActionFloat(float value) { received.push_back(fmt::format("OnActionFloat({})", value)); }
};

// Inherits its base's handlers.
class DerivedSink : public EventSink {
    ENGINE_TYPE(DerivedSink, "EngineTests.DerivedSink", EventSink)
};

// Counts the int messages it gets; at 0 it sends "OnCount" to its node
// again from inside the handler.
class CountingSink : public Engine::Component {
    ENGINE_TYPE(CountingSink, "EngineTests.CountingSink", Engine::Component)

public:
    // The sum of the values received, not the number of messages, with the values from nested
    // sends included.
    int64_t total = 0;

private:
    static void DeclareMessages(Engine::MessageTable<CountingSink>& messages)
    {
        messages.Add("OnCount", &CountingSink::OnCount);
    }

    // The nested send goes to the whole node, this sink included, and arrives before the outer
    // message reaches the next sink. It carries 1 and not 0, so it triggers no further send and
    // the nesting stops at two levels.
    void OnCount(int32_t value)
    {
        total += value;
        if (value == 0) Node()->SendMessage("OnCount", int32_t{1});
    }
};

namespace {

using Engine::HostMessages;
using Engine::Ref;
using Engine::SceneNode;
using testing::ElementsAre;

using HostMessagesTest = EngineTest;

// Sends one message from inside a frame and one between frames, to a name that two nodes share,
// and checks when, where and in which order they arrive.
TEST_F(HostMessagesTest, DeliveredAtTheStartOfTheNextFrameToTheFirstActiveNode)
{
    // Created first under the same name, so a search that ignored the active state would pick this
    // node.
    Ref<SceneNode> inactive = SceneNode::Create("VSDKManager");
    Recorder::AddTo(inactive, "inactive");
    inactive->SetActive(false);
    Ref<SceneNode> target = SceneNode::Create("VSDKManager");
    Recorder::AddTo(target, "first");
    Recorder::AddTo(target, "second");
    // GetComponent returns the first of the two recorders, so this message is sent once although
    // both recorders start.
    target->GetComponent<Recorder>()->actions["OnStart"] = [](Recorder&) {
        HostMessages::Send("VSDKManager", "Ping", "sent during a frame");
    };
    player.StepFrame();
    // Also guards the timing: had the message been delivered within the frame just run, its entry
    // would be lost here and the final list would come up short.
    CallLog().clear();

    HostMessages::Send("VSDKManager", "Ping", "{\"code\":0}");
    // Send only queues, so no handler may have run by the time it returns.
    EXPECT_THAT(CallLog(), testing::IsEmpty());
    player.StepFrame();
    // Drops the frame's own callbacks such as OnUpdate, which are not at issue here.
    std::erase_if(CallLog(), [](const std::string& e) { return e.find("Ping") == std::string::npos; });
    // Messages keep the order they were sent in, and each goes to every handler on the node before
    // the next one starts.
    EXPECT_THAT(CallLog(), ElementsAre("first:Ping(sent during a frame)", "second:Ping(sent during a frame)",
                                       "first:Ping({\"code\":0})", "second:Ping({\"code\":0})"));
}

// Covers both reasons for a drop: no node of that name, and a node on which nothing handles the
// message.
TEST_F(HostMessagesTest, MessagesWithoutNodeOrHandlerAreDroppedWithAWarning)
{
    Recorder::AddTo(SceneNode::Create("node"), "node");
    HostMessages::Send("nobody", "Ping", "x");
    HostMessages::Send("node", "Unknown", "x");
    player.StepFrame();
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning, "no active node named \"nobody\""), 1);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning, "handles Unknown"), 1);
    // A dropped message must not stay queued; if it did, this frame would add more warnings.
    player.StepFrame();
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning), 2);  // each dropped once
}

// Four threads send 50 numbered messages each, and a single frame has to deliver all 200 of them.
TEST_F(HostMessagesTest, AnyThreadMaySendAndEveryMessageArrivesInOrder)
{
    Ref<Recorder> recorder = Recorder::AddTo(SceneNode::Create("node"), "node");
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                HostMessages::Send("node", "Ping", std::to_string(t) + "." + std::to_string(i));
            }
        });
    }
    // All sends have returned before the frame starts, so nothing can slip into a later one.
    for (std::thread& sender : senders) sender.join();
    CallLog().clear();
    player.StepFrame();
    std::erase_if(CallLog(), [](const std::string& e) { return e.find("Ping") == std::string::npos; });
    ASSERT_EQ(CallLog().size(), 200u);
    // How the threads interleave is left open, so the order is checked for one sender at a time.
    // For sender 2 the entries must read 2.0, 2.1 and so on up to 2.49, with entries of the others
    // between them.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        for (const std::string& entry : CallLog()) {
            if (entry.starts_with("node:Ping(" + std::to_string(t) + ".")) {
                EXPECT_EQ(entry, "node:Ping(" + std::to_string(t) + "." + std::to_string(next) + ")");
                ++next;
            }
        }
        // Catches a sender whose last messages are missing, which the comparison inside the loop
        // would not notice.
        EXPECT_EQ(next, 50);
    }
}

// The handlers are declared on EventSink but the component is a DerivedSink, so the handled cases
// also show that inherited handlers are found.
TEST_F(HostMessagesTest, NamedMessagesCheckTheArgumentAgainstTheHandler)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    Ref<DerivedSink> sink = node->AddComponent<DerivedSink>();
    struct Case {
        const char* name;
        Engine::MessageArgument argument;
        // What SendMessage returns: the number of components that took the message, here 0 or 1
        // because there is one sink.
        int32_t handled;
    };
    const Case cases[] = {
        {"OnAction", {}, 1},
        {"OnAction", std::string("ignored"), 1},  // a handler taking nothing accepts any argument
        {"OnActionInt", int32_t{7}, 1},
        {"OnActionInt", std::string("7"), 0},
        {"OnActionString", std::string("hit"), 1},
        {"OnActionString", {}, 0},
        {"OnActionFloat", 0.25f, 1},
        {"OnActionFloat", int32_t{1}, 0},
        {"OnMissing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node->SendMessage(c.name, c.argument), c.handled);
    }
    // Refused messages leave no entry, so the five handled ones stand next to each other. Nothing
    // is converted: the text "7" does not reach the int handler, nor the int 1 the float handler.
    EXPECT_THAT(sink->received, ElementsAre("OnAction", "OnAction", "OnActionInt(7)", "OnActionString(hit)",
                                             "OnActionFloat(0.25)"));
    // The text for OnActionInt, no argument for OnActionString, and the int for OnActionFloat. A
    // name without a handler is not counted as a bad argument.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "the argument does not fit"), 3);
}

TEST_F(HostMessagesTest, NamedMessagesToAWarmNodeAllocateNothingEvenWhenAHandlerSendsOneItself)
{
    Ref<SceneNode> node = SceneNode::Create("node");
    for (int i = 0; i < 3; ++i) node->AddComponent<CountingSink>();
    // Shows that a component without the handler adds nothing to the returned count, which stays
    // at 3.
    Recorder::AddTo(node, "no handler");
    auto send = [&] {
        // Of the values 0 to 9 just the 0 makes the sinks send again, and those nested sends must
        // not change the count of the outer one.
        for (int32_t value = 0; value < 10; ++value) EXPECT_EQ(node->SendMessage("OnCount", value), 3);
    };
    send();  // the scratch lists grow, to the nesting depth of 2

    EXPECT_EQ(Testing::CountAllocations([&] {
                  for (int i = 0; i < 100; ++i) send();
              }),
              0);
    // Each sink: 0 + 1 + ... + 9, and 1 from each of the three sinks' nested
    // sends, per round.
    EXPECT_EQ(node->GetComponent<CountingSink>()->total, 101 * (45 + 3));
}

}  // namespace
}  // namespace EngineTests
