#pragma once
// TinyStateMachine<TState, TTrigger>: a small finite-state machine whose
// states and triggers are enumerations. Each configured state has a StateDef
// with its own permits (trigger -> target) and optional enter and exit
// callbacks; global permits apply in every state and are consulted first.
//
//   TinyStateMachine<State, Trigger> machine(State::Idle);
//   machine.Config(State::Idle).Permit(Trigger::Go, State::Busy);
//   machine.Config(State::Busy).OnEnter([](State from, Trigger t) { ... });
//   machine.Fire(Trigger::Go);
//
// Triggers go through a first-in, first-out queue and are processed one
// transition at a time: a trigger fired from inside an enter or exit callback
// is only queued and is processed, in firing order, right after that
// callback returns and before the outermost Fire returns.
//
// One transition: the exit callback of the state left runs while curState()
// still names it; then curState() names the target and the target's enter
// callback runs. An exception from a callback reaches the caller of Fire;
// the machine then stays stuck in that half-done transition (by design: no
// further transition is made, and permitted triggers are refused with the
// "State is transiting!" error).
//
// Lifetime: a machine is neither copyable nor movable (definitions point back
// to it, transitions point at definitions). Definitions are node-stable: the
// references Config returns stay valid for the machine's life. A callback may
// not destroy the machine that runs it: an owner that a callback could drop
// keeps itself alive for the duration of Fire.
// Threading: one thread (the main thread for the hot-update runtime); no locks.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/enum_name.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Zuvo::Runtime {

template <class TState, class TTrigger>
class TinyStateMachine;

namespace StateMachineDetail {

// The enumerator's name when the enumeration has a name table, else its number.
template <class E>
std::string NameOf(E value)
{
    if constexpr (Engine::NamedEnum<E>) {
        return Engine::EnumName(value);
    } else {
        return Engine::EnumNumberText(value);
    }
}

inline constexpr const char* kLogPrefix = "[TinyStateMachine] ";

}  // namespace StateMachineDetail

// The definition of one state: its own permits and its callbacks. Made by
// TinyStateMachine::Config; each state is configured by one chain of calls
// starting there.
template <class TState, class TTrigger>
class StateDef {
    static_assert(std::is_enum_v<TState> && std::is_enum_v<TTrigger>, "states and triggers are enumerations");

public:
    using EnterFunc = std::function<void(TState fromState, TTrigger trigger)>;
    using ExitFunc = std::function<void(TState newState, TTrigger trigger)>;

    StateDef(TinyStateMachine<TState, TTrigger>& machine, TState state, bool isActive = false)
        : _machine(&machine), state_(state), isActive_(isActive)
    {
    }
    StateDef(const StateDef&) = delete;
    StateDef& operator=(const StateDef&) = delete;

    TState state() const { return state_; }
    // True while the machine is in this state and the state has been entered.
    bool isActive() const { return isActive_; }
    const EnterFunc& enterFunc() const { return enterFunc_; }
    const ExitFunc& exitFunc() const { return exitFunc_; }
    // The machine that owns this definition, to go on configuring from a chain.
    TinyStateMachine<TState, TTrigger>& machine() const { return *_machine; }

    // Adds a permit of this state. A second permit for the same trigger throws
    // Engine::ArgumentException and keeps the first one.
    StateDef& Permit(TTrigger trigger, TState toState)
    {
        if (!_trigger2State.try_emplace(trigger, toState).second) {
            throw Engine::ArgumentException("An item with the same key has already been added.", "key");
        }
        return *this;
    }

    // Sets (replaces; an empty function clears) the enter callback.
    StateDef& OnEnter(EnterFunc onEnter)
    {
        enterFunc_ = std::move(onEnter);
        return *this;
    }
    // Sets (replaces; an empty function clears) the exit callback.
    StateDef& OnExit(ExitFunc onExit)
    {
        exitFunc_ = std::move(onExit);
        return *this;
    }

    // Runs the enter callback and marks the state active; false (and nothing
    // run) when it is already active.
    bool Enter(TState fromState, TTrigger trigger)
    {
        if (isActive_) return false;
        if (enterFunc_) {
            // A copy, so a callback that replaces its own state's callback
            // does not destroy the function that is running.
            EnterFunc callback = enterFunc_;
            callback(fromState, trigger);
        }
        isActive_ = true;
        return true;
    }

    // Runs the exit callback and marks the state inactive; false (and nothing
    // run) when it is not active.
    bool Exit(TState newState, TTrigger trigger)
    {
        if (!isActive_) return false;
        if (exitFunc_) {
            ExitFunc callback = exitFunc_;
            callback(newState, trigger);
        }
        isActive_ = false;
        return true;
    }

    // The target of this state's own permit for the trigger.
    bool CanTransit(TTrigger trigger, TState& newState) const
    {
        const auto found = _trigger2State.find(trigger);
        if (found == _trigger2State.end()) return false;
        newState = found->second;
        return true;
    }

private:
    TinyStateMachine<TState, TTrigger>* _machine;
    TState state_;
    bool isActive_;
    EnterFunc enterFunc_;
    ExitFunc exitFunc_;
    std::map<TTrigger, TState> _trigger2State;
};

// The definitions of the state left and the state entered by one trigger.
// A short-lived value: valid while the machine that made it lives.
template <class TState, class TTrigger>
class Transition {
public:
    Transition(StateDef<TState, TTrigger>& fromStateDef, StateDef<TState, TTrigger>& toStateDef)
        : fromStateDef_(&fromStateDef), toStateDef_(&toStateDef)
    {
    }

    StateDef<TState, TTrigger>& fromStateDef() const { return *fromStateDef_; }
    StateDef<TState, TTrigger>& toStateDef() const { return *toStateDef_; }

    // "Transition: <from> -> <to>".
    std::string ToString() const
    {
        return "Transition: " + StateMachineDetail::NameOf(fromStateDef_->state()) + " -> " +
               StateMachineDetail::NameOf(toStateDef_->state());
    }

private:
    StateDef<TState, TTrigger>* fromStateDef_;
    StateDef<TState, TTrigger>* toStateDef_;
};

template <class TState, class TTrigger>
class TinyStateMachine {
    static_assert(std::is_enum_v<TState> && std::is_enum_v<TTrigger>, "states and triggers are enumerations");

public:
    using Def = StateDef<TState, TTrigger>;
    using TransitionType = Transition<TState, TTrigger>;

    // Starts in `initState`; no enter callback runs for it.
    explicit TinyStateMachine(TState initState) : curState_(initState) {}
    TinyStateMachine(const TinyStateMachine&) = delete;
    TinyStateMachine& operator=(const TinyStateMachine&) = delete;

    TState curState() const { return curState_; }

    // The definition of `state`, made on the first call (active exactly when
    // `state` is the current state at that moment).
    Def& Config(TState state)
    {
        const auto found = _stateDefs.find(state);
        if (found != _stateDefs.end()) return found->second;
        return _stateDefs.try_emplace(state, *this, state, state == curState_).first->second;
    }

    // The trigger leads to `state` from every state; the last call wins.
    void PermitGlobal(TTrigger trigger, TState state) { _globalPermit.insert_or_assign(trigger, state); }

    void Fire(TTrigger trigger)
    {
        EnqueueTrigger(trigger);
        TryTransitionQueue();
    }

    // Queues the trigger without processing anything.
    void EnqueueTrigger(TTrigger trigger) { _triggerQueue.push_back(trigger); }

    // Processes queued triggers in order until the queue is empty. Inside a
    // running loop (a callback) it returns at once: that loop takes them.
    void TryTransitionQueue()
    {
        if (_isProcessing) return;
        ProcessingGuard guard(_isProcessing);
        while (!_triggerQueue.empty()) {
            const TTrigger trigger = _triggerQueue.front();
            _triggerQueue.pop_front();
            std::optional<TransitionType> transition;
            if (TryCreateTransition(trigger, transition) && BeginTransition(transition)) {
                EndTransition(transition);
            }
        }
    }

    // Step 1 of a transition: finds the target and sets the transiting mark.
    // `transition` is set once both definitions are known, even when a later
    // check refuses.
    bool TryCreateTransition(TTrigger trigger, std::optional<TransitionType>& transition)
    {
        using StateMachineDetail::NameOf;
        transition.reset();
        Def* from = GetStateDef(curState_);
        if (from == nullptr) return false;

        TState target{};
        if (const auto global = _globalPermit.find(trigger); global != _globalPermit.end()) {
            target = global->second;
        } else if (!from->CanTransit(trigger, target)) {
            Engine::Log::Warning(std::string(StateMachineDetail::kLogPrefix) + "No such trigger responser: " +
                                 NameOf(trigger) + ", Current state: " + NameOf(curState_));
            return false;
        }

        Def* to = GetStateDef(target);
        if (to == nullptr) return false;
        transition.emplace(*from, *to);

        if (target == curState_) {
            Engine::Log::Warning(std::string(StateMachineDetail::kLogPrefix) + "Can't transit to the same state: " +
                                 NameOf(curState_) + ", trigger: " + NameOf(trigger));
            return false;
        }
        if (_transiting.has_value()) {
            Engine::Log::Error(std::string(StateMachineDetail::kLogPrefix) +
                               "State is transiting! Current transiting state: " + NameOf(curState_));
            return false;
        }
        _transiting.emplace(trigger, target);
        return true;
    }

    // Step 2: exits the current state.
    bool BeginTransition(const std::optional<TransitionType>& transition)
    {
        if (!transition.has_value() || !_transiting.has_value()) return false;
        if (curState_ != transition->fromStateDef().state()) return false;
        const auto [trigger, target] = *_transiting;
        return transition->fromStateDef().Exit(target, trigger);
    }

    // Step 3: clears the mark, moves to the target and enters it.
    bool EndTransition(const std::optional<TransitionType>& transition)
    {
        if (!transition.has_value() || !_transiting.has_value()) return false;
        const auto [trigger, target] = *_transiting;
        if (curState_ != transition->fromStateDef().state() || transition->toStateDef().state() != target) {
            return false;
        }
        _transiting.reset();
        const TState previous = curState_;
        curState_ = target;
        return transition->toStateDef().Enter(previous, trigger);
    }

private:
    // Clears the processing flag however the loop ends, exceptions included.
    class ProcessingGuard {
    public:
        explicit ProcessingGuard(bool& flag) : flag_(flag) { flag_ = true; }
        ~ProcessingGuard() { flag_ = false; }
        ProcessingGuard(const ProcessingGuard&) = delete;
        ProcessingGuard& operator=(const ProcessingGuard&) = delete;

    private:
        bool& flag_;
    };

    Def* GetStateDef(TState state)
    {
        const auto found = _stateDefs.find(state);
        if (found != _stateDefs.end()) return &found->second;
        Engine::Log::Error(std::string(StateMachineDetail::kLogPrefix) +
                           "No such State Define: " + StateMachineDetail::NameOf(state));
        return nullptr;
    }

    TState curState_;
    std::map<TState, Def> _stateDefs;  // node-stable: transitions point into it
    std::map<TTrigger, TState> _globalPermit;
    std::optional<std::pair<TTrigger, TState>> _transiting;
    std::deque<TTrigger> _triggerQueue;
    bool _isProcessing = false;
};

}  // namespace Zuvo::Runtime
