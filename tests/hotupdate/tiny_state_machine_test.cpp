/*
 * Fires triggers at small state machines and checks the resulting states, callback order and log
 * lines. The main fixture builds a chain of four states whose callbacks note the current state as
 * they run, so a single event text shows both what happened and when. A parameterized suite reuses
 * that fixture for refused triggers, while two standalone tests build their own machines to leave
 * out definitions or name tables. Other tests pin what remains after a callback throws, and walk
 * one transition by hand through its create, begin and end steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hotupdate/tiny_state_machine.h"
#include "platform/core/log.h"

namespace MachineTests {

// Unconfigured has a name but gets no definition in the fixture, which makes it a target that can
// be permitted yet not entered.
enum class S : int32_t { A, B, C, D, Unconfigured };
// The fixture's chain uses t, u and v. It leaves w without a permit, so tests can use it as an
// unknown trigger.
enum class T : int32_t { t, u, v, w };
// No name table: names fall back to numbers.
enum class Bare : int32_t { Zero, One };

}  // namespace MachineTests

// These names end up in the recorded events and in the expected log messages, so renaming one
// changes the texts compared below.
ENGINE_ENUM_NAMES(MachineTests::S, {MachineTests::S::A, "A"}, {MachineTests::S::B, "B"}, {MachineTests::S::C, "C"},
                  {MachineTests::S::D, "D"}, {MachineTests::S::Unconfigured, "Unconfigured"})
ENGINE_ENUM_NAMES(MachineTests::T, {MachineTests::T::t, "t"}, {MachineTests::T::u, "u"}, {MachineTests::T::v, "v"},
                  {MachineTests::T::w, "w"})

namespace MachineTests {

using Engine::LogLevel;
using Machine = Zuvo::Runtime::TinyStateMachine<S, T>;

// A machine A -t-> B -u-> C -v-> D whose callbacks record what they see.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Log::SetConsoleEnabled(false);
        // Unconfigured is left out on purpose of the refusal case that needs a state without a
        // definition.
        for (S state : {S::A, S::B, S::C, S::D}) {
            // The state is captured by value, so each closure reports the state it was made for,
            // whatever the machine's current state is.
            machine.Config(state)
                .OnEnter([this, state](S from, T trigger) {
                    Record("enter " + Name(state) + " from " + Name(from) + " by " + Name(trigger));
                })
                .OnExit([this, state](S to, T trigger) {
                    Record("exit " + Name(state) + " to " + Name(to) + " by " + Name(trigger));
                });
        }
        // One permit per state, leading one way: D has none, so the chain ends there.
        machine.Config(S::A).Permit(T::t, S::B);
        machine.Config(S::B).Permit(T::u, S::C);
        machine.Config(S::C).Permit(T::v, S::D);
    }

    static std::string Name(S value) { return Engine::EnumName(value); }
    static std::string Name(T value) { return Engine::EnumName(value); }
    // Reads the current state at the moment of the call. That is how "exit A to B by t (cur A)"
    // proves that exit callbacks run before the state changes.
    void Record(const std::string& what) { events.push_back(what + " (cur " + Name(machine.curState()) + ")"); }

    Engine::LogCapture log;
    Machine machine{S::A};
    std::vector<std::string> events;
};

TEST_F(MachineTest, OneTransitionExitsWhileInTheOldStateThenEntersTheNew)
{
    machine.Fire(T::t);
    EXPECT_EQ(events, (std::vector<std::string>{"exit A to B by t (cur A)", "enter B from A by t (cur B)"}));
    EXPECT_EQ(machine.curState(), S::B);
    // Calling Config on a configured state serves as a lookup here: it returns the existing
    // definition and leaves its flags alone.
    EXPECT_FALSE(machine.Config(S::A).isActive());
    EXPECT_TRUE(machine.Config(S::B).isActive());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MachineTest, TriggersFiredFromCallbacksRunAfterTheCallbackInFiringOrder)
{
    // Replaces the fixture's enter callback for B, which is why the expected events hold no "enter
    // B from A" line.
    machine.Config(S::B).OnEnter([this](S, T) {
        machine.Fire(T::u);
        machine.Fire(T::v);
        // Recorded after both Fire calls. It still sees B and comes ahead of "exit B to C", so the
        // two triggers were queued, not run inside the callback. Their order matters too: B
        // permits u but not v, so v works only once u has led to C.
        Record("enter B returns");
    });
    machine.Fire(T::t);
    EXPECT_EQ(events, (std::vector<std::string>{"exit A to B by t (cur A)", "enter B returns (cur B)",
                                                "exit B to C by u (cur B)", "enter C from B by u (cur C)",
                                                "exit C to D by v (cur C)", "enter D from C by v (cur D)"}));
    EXPECT_EQ(machine.curState(), S::D);
}

// A already permits t to B. The second global permit replaces the first without an error, and it
// beats the state's own: t leads to D, not to C or B.
TEST_F(MachineTest, GlobalPermitsComeFirstAndTheLastOneWins)
{
    machine.PermitGlobal(T::t, S::C);
    machine.PermitGlobal(T::t, S::D);
    machine.Fire(T::t);
    EXPECT_EQ(machine.curState(), S::D);
    EXPECT_EQ(events.back(), "enter D from A by t (cur D)");
}

TEST_F(MachineTest, DuplicatePermitThrowsAndKeepsTheFirst)
{
    try {
        machine.Config(S::A).Permit(T::t, S::C);
        // FAIL returns from the test without throwing, so the catch below does not swallow it.
        FAIL() << "a duplicate permit must throw";
    } catch (const Engine::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "An item with the same key has already been added.");
    }
    // Arriving in B, not C, shows that the rejected permit did not overwrite the first one.
    machine.Fire(T::t);
    EXPECT_EQ(machine.curState(), S::B);
}

TEST_F(MachineTest, EnqueueAloneChangesNothingAndTheQueueRunsInOrderLater)
{
    machine.EnqueueTrigger(T::t);
    machine.EnqueueTrigger(T::u);
    EXPECT_EQ(machine.curState(), S::A);
    EXPECT_TRUE(events.empty());
    machine.TryTransitionQueue();
    EXPECT_EQ(machine.curState(), S::C);
    // Two transitions with one exit and one enter event each: A to B, then B to C, makes four.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(MachineTest, ConfigReturnsTheSameDefinitionAndOnlyTheCurrentStateStartsActive)
{
    Machine fresh(S::B);
    // The references are kept while more states are configured and triggers are fired, so a
    // definition has to stay at the same address for the life of the machine.
    auto& b = fresh.Config(S::B);
    auto& c = fresh.Config(S::C);
    EXPECT_TRUE(b.isActive());
    EXPECT_FALSE(c.isActive());
    EXPECT_EQ(&fresh.Config(S::B), &b);
    EXPECT_EQ(&b.machine(), &fresh);

    // After leaving B, configuring it again must not reactivate it.
    b.Permit(T::u, S::C);
    fresh.Fire(T::u);
    EXPECT_FALSE(fresh.Config(S::B).isActive());
    EXPECT_TRUE(c.isActive());
}

// One way for a trigger to be refused from state A. The setUp function changes the fixture's
// machine before the trigger is fired and must not log, since the test expects exactly one log
// entry.
struct RefusalCase {
    const char* name;
    std::function<void(Machine&)> setUp;
    T trigger;
    LogLevel level;
    std::string message;
    // Makes the test framework print the case's name for a parameter instead of its raw bytes.
    friend void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }
};

class MachineRefusalTest : public MachineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MachineRefusalTest, RefusedTriggerLogsOnceRunsNoCallbackAndKeepsTheState)
{
    const RefusalCase& refusal = GetParam();
    refusal.setUp(machine);
    machine.Fire(refusal.trigger);
    EXPECT_EQ(machine.curState(), S::A);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, refusal.level);
    EXPECT_EQ(log.Entries()[0].message, refusal.message);

    // The trigger was dropped and nothing is left half-done: t still works.
    if (refusal.trigger != T::t) {
        machine.Fire(T::t);
        EXPECT_EQ(machine.curState(), S::B);
    }
}

// The last function turns each case's name into the test name's suffix, so names must be unique
// and hold no spaces or punctuation. A missing target definition is reported as an error, the
// other three refusals as warnings.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MachineRefusalTest,
    ::testing::Values(
        RefusalCase{"NoPermit", [](Machine&) {}, T::w, LogLevel::Warning,
                    "[TinyStateMachine] No such trigger responser: w, Current state: A"},
        RefusalCase{"PermitToTheSameState", [](Machine& m) { m.Config(S::A).Permit(T::u, S::A); }, T::u,
                    LogLevel::Warning, "[TinyStateMachine] Can't transit to the same state: A, trigger: u"},
        RefusalCase{"GlobalPermitToTheSameState", [](Machine& m) { m.PermitGlobal(T::w, S::A); }, T::w,
                    LogLevel::Warning, "[TinyStateMachine] Can't transit to the same state: A, trigger: w"},
        RefusalCase{"TargetWithoutDefinition", [](Machine& m) { m.Config(S::A).Permit(T::w, S::Unconfigured); },
                    T::w, LogLevel::Error, "[TinyStateMachine] No such State Define: Unconfigured"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(MachineWithoutDefinitions, CurrentStateWithoutDefinitionIsRefusedWithAnError)
{
    Engine::Log::SetConsoleEnabled(false);
    Engine::LogCapture log;
    Machine machine(S::A);
    // The global permit gets the trigger past the permit lookup, so the missing definition is what
    // stops it. B is undefined as well, but the message names A: the current state is checked
    // first.
    machine.PermitGlobal(T::t, S::B);
    machine.Fire(T::t);
    EXPECT_EQ(machine.curState(), S::A);
    EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{"[TinyStateMachine] No such State Define: A"});
}

TEST_F(MachineTest, EnterCallbackThatThrowsLeavesTheMachineStuckInTheNewState)
{
    machine.Config(S::B).OnEnter([this](S, T) {
        machine.Fire(T::u);  // queued; stays queued when the callback throws
        throw std::runtime_error("enter failed");
    });
    EXPECT_THROW(machine.Fire(T::t), std::runtime_error);
    // The state changes before the enter callback runs, and the definition is marked active after
    // it returns. An exception between the two leaves B current but inactive.
    EXPECT_EQ(machine.curState(), S::B);
    EXPECT_FALSE(machine.Config(S::B).isActive());
    EXPECT_TRUE(log.Entries().empty());

    // The next loop takes the left-over u, so processing was cleared. B was
    // never marked active and refuses to exit (silently), which leaves the
    // transiting mark set: every later permitted trigger is refused.
    machine.TryTransitionQueue();
    EXPECT_EQ(machine.curState(), S::B);
    EXPECT_TRUE(log.Entries().empty());

    machine.Fire(T::u);
    EXPECT_EQ(machine.curState(), S::B);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              std::vector<std::string>{"[TinyStateMachine] State is transiting! Current transiting state: B"});
}

TEST_F(MachineTest, ExitCallbackThatThrowsLeavesTheOldStateActiveAndTheMarkSet)
{
    machine.Config(S::A).OnExit([](S, T) { throw std::runtime_error("exit failed"); });
    // Gives u a permit to another state, so that firing it reaches the transiting check instead of
    // ending at the permit lookup like w.
    machine.Config(S::A).Permit(T::u, S::C);
    EXPECT_THROW(machine.Fire(T::t), std::runtime_error);
    // The exit callback runs before the state changes, so A stays both current and active. What
    // keeps later transitions out is the mark that was set before the callback.
    EXPECT_EQ(machine.curState(), S::A);
    EXPECT_TRUE(machine.Config(S::A).isActive());

    machine.Fire(T::u);
    machine.Fire(T::w);  // no permit: its own warning comes first
    EXPECT_EQ(machine.curState(), S::A);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              std::vector<std::string>{"[TinyStateMachine] State is transiting! Current transiting state: A"});
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              std::vector<std::string>{"[TinyStateMachine] No such trigger responser: w, Current state: A"});
}

// Clearing the callback from inside itself destroys the stored function while its code is still
// running. The machine therefore has to call a copy, or otherwise keep the closure alive, or the
// captured reference to calls would be gone by the time it is incremented.
TEST_F(MachineTest, CallbackMayReplaceItsOwnCallbackWhileRunning)
{
    int calls = 0;
    machine.Config(S::B).OnEnter([this, &calls](S, T) {
        machine.Config(S::B).OnEnter(nullptr);  // destroys the stored closure
        ++calls;
    });
    machine.Fire(T::t);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(machine.Config(S::B).enterFunc());
    EXPECT_TRUE(machine.Config(S::B).isActive());
}

// Fire normally performs these steps in order. With an empty optional both begin and end return
// false, so a caller has to create a transition first.
TEST_F(MachineTest, StepsCanBeCalledDirectly)
{
    std::optional<Zuvo::Runtime::Transition<S, T>> transition;
    EXPECT_FALSE(machine.BeginTransition(transition));
    EXPECT_FALSE(machine.EndTransition(transition));

    // A refused same-state trigger still hands the transition back.
    machine.Config(S::A).Permit(T::u, S::A);
    // The result must be judged by the return value, not by whether the optional is filled: here
    // it is false although the optional holds A to A.
    EXPECT_FALSE(machine.TryCreateTransition(T::u, transition));
    ASSERT_TRUE(transition.has_value());
    EXPECT_EQ(transition->ToString(), "Transition: A -> A");
    EXPECT_FALSE(machine.BeginTransition(transition));  // no mark set

    ASSERT_TRUE(machine.TryCreateTransition(T::t, transition));
    EXPECT_EQ(transition->ToString(), "Transition: A -> B");
    // Beginning leaves A current, and it is the end step that moves the machine to B. Ending twice
    // is refused, because the first end cleared the mark that begin had set.
    EXPECT_TRUE(machine.BeginTransition(transition));
    EXPECT_EQ(machine.curState(), S::A);
    EXPECT_TRUE(machine.EndTransition(transition));
    EXPECT_EQ(machine.curState(), S::B);
    EXPECT_FALSE(machine.EndTransition(transition));  // mark already cleared
}

TEST(MachineNames, EnumerationsWithoutNameTablePrintTheirNumbers)
{
    Engine::Log::SetConsoleEnabled(false);
    Engine::LogCapture log;
    Zuvo::Runtime::TinyStateMachine<Bare, Bare> machine(Bare::Zero);
    // Defines the current state without permits, so that One is refused for want of a permit and
    // the message prints both numbers: 1 for the trigger and 0 for the state.
    machine.Config(Bare::Zero);
    machine.Fire(Bare::One);
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              std::vector<std::string>{"[TinyStateMachine] No such trigger responser: 1, Current state: 0"});
}

}  // namespace MachineTests
