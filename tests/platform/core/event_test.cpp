#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/allocation_counter/allocation_counter.h"

namespace Engine {
namespace {

// Listeners that write their name into a shared trace, so tests can tell
// which occurrence of a listener ran.
struct Recorder {
    std::string name;
    std::string* trace;
    void OnRaise() { *trace += name; }
    // The delegate is bound to this object's address, so the recorder must stay alive and in place
    // while it can be raised.
    Delegate<void()> Listener() { return Delegate<void()>(this, &Recorder::OnRaise); }
};

class EventTest : public ::testing::Test {
public:
    // Removes itself from the event.
    void Unsubscribe() { event_.RemoveListener(unsubscribe_); }

protected:
    std::string trace_;
    Recorder a_{"a", &trace_};
    Recorder b_{"b", &trace_};
    Event<> event_;
    Delegate<void()> unsubscribe_{this, &EventTest::Unsubscribe};

    std::string Raise()
    {
        // Clearing first makes each result show one raise alone.
        trace_.clear();
        event_.Invoke();
        return trace_;
    }
};

TEST_F(EventTest, ListenersRunInAdditionOrderOncePerAddition)
{
    event_.AddListener(a_.Listener());
    event_.AddListener(b_.Listener());
    event_.AddListener(a_.Listener());
    EXPECT_EQ(event_.ListenerCount(), 3);
    EXPECT_EQ(Raise(), "aba");
}

TEST_F(EventTest, RemoveTakesTheLastOccurrenceAndRemoveFirstTheFirst)
{
    event_.AddListener(a_.Listener());
    event_.AddListener(b_.Listener());
    event_.AddListener(a_.Listener());
    // From a, b, a this leaves "ab"; removing the first match would leave "ba".
    EXPECT_TRUE(event_.RemoveListener(a_.Listener()));
    EXPECT_EQ(Raise(), "ab");

    event_.AddListener(a_.Listener());
    // The list is a, b, a again, and now the front one goes, leaving "ba".
    EXPECT_TRUE(event_.RemoveFirstListener(a_.Listener()));
    EXPECT_EQ(Raise(), "ba");

    Recorder stranger{"x", &trace_};
    EXPECT_FALSE(event_.RemoveListener(stranger.Listener()));
    EXPECT_FALSE(event_.RemoveFirstListener(Delegate<void()>([] {})));
    event_.RemoveAllListeners();
    EXPECT_EQ(event_.ListenerCount(), 0);
    EXPECT_EQ(Raise(), "");
}

TEST_F(EventTest, UnsetListenersAreIgnored)
{
    event_.AddListener(nullptr);
    // Wrapping an empty std::function gives an unset delegate, so it is dropped here too.
    event_.AddListener(Delegate<void()>(std::function<void()>()));
    EXPECT_EQ(event_.ListenerCount(), 0);
}

TEST_F(EventTest, ChangesDuringARaiseTakeEffectFromTheNextRaise)
{
    Recorder late{"c", &trace_};
    int raises = 0;
    // The first raise still runs a and b while the list becomes this lambda, a and c. The second
    // runs a and c although the lambda has emptied the list, itself included, and the third finds
    // nobody.
    event_.AddListener(Delegate<void()>([&] {
        if (++raises == 1) {
            event_.RemoveListener(b_.Listener());
            event_.AddListener(late.Listener());
        } else {
            event_.RemoveAllListeners();
        }
    }));
    event_.AddListener(a_.Listener());
    event_.AddListener(b_.Listener());

    EXPECT_EQ(Raise(), "ab") << "b was removed during the raise but still runs in it";
    EXPECT_EQ(Raise(), "ac") << "removed all during the raise";
    EXPECT_EQ(Raise(), "");
}

TEST_F(EventTest, SubscribingEveryRaiseStopsAllocatingAndDropsRemovedListenersAfterTheRaise)
{
    // A listener that unsubscribes from inside the raise and is added back
    // before the next one, beside a listener that stays.
    event_.AddListener(a_.Listener());
    const auto cycle = [&] {
        event_.AddListener(unsubscribe_);
        Raise();
    };
    for (int i = 0; i < 3; ++i) cycle();
    EXPECT_EQ(Testing::CountAllocations([&] {
                  for (int i = 0; i < 100; ++i) cycle();
              }),
              0);
    EXPECT_EQ(event_.ListenerCount(), 1);

    // Captured state of a listener removed during a raise goes when the raise ends.
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watched = state;
    event_.AddListener(Delegate<void()>([state, this] { event_.RemoveAllListeners(); }));
    state.reset();
    EXPECT_FALSE(watched.expired());
    Raise();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(event_.ListenerCount(), 0);
}

TEST(Event, AListenerMayChangeAndThenDestroyTheEventItIsRaisedBy)
{
    auto owned = std::make_unique<Event<>>();
    int later = 0;
    owned->AddListener(Delegate<void()>([&] {
        owned->AddListener(Delegate<void()>([] {}));  // replaces the list the raise holds
        owned.reset();
    }));
    owned->AddListener(Delegate<void()>([&] { ++later; }));
    owned->Invoke();
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(later, 1);  // the raise's snapshot ran to its end
}

TEST(Event, CopiesHaveTheirOwnListeners)
{
    Event<> original;
    int calls = 0;
    original.AddListener(Delegate<void()>([&] { ++calls; }));
    Event<> copy = original;
    copy.RemoveAllListeners();
    original.Invoke();
    copy.Invoke();
    EXPECT_EQ(calls, 1);
    copy = original;
    copy.Invoke();
    EXPECT_EQ(calls, 2);
}

TEST_F(EventTest, AThrowingListenerIsLoggedAndTheOthersStillRun)
{
    LogCapture capture;
    event_.AddListener(a_.Listener());
    event_.AddListener(Delegate<void()>([] { throw std::runtime_error("listener boom"); }));
    // An int is not a std::exception, so this needs a catch-all handler. It brings the error count
    // to 2.
    event_.AddListener(Delegate<void()>([] { throw 7; }));
    event_.AddListener(b_.Listener());
    EXPECT_EQ(Raise(), "ab");
    EXPECT_EQ(capture.Count(LogLevel::Error, "std::runtime_error: listener boom"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error), 2);
}

TEST(Event, ArgumentsReachEveryListener)
{
    Event<bool> focus;
    std::string seen;
    // One delegate is kept and reused because wrapping the lambda again would give a new identity
    // that RemoveListener could not match. Two listeners add "TT", and the one left adds "F".
    Delegate<void(bool)> record([&](bool value) { seen += value ? "T" : "F"; });
    focus.AddListener(record);
    focus.AddListener(record);
    focus.Invoke(true);
    focus.RemoveListener(record);
    focus.Invoke(false);
    EXPECT_EQ(seen, "TTF");
}

}  // namespace
}  // namespace Engine
