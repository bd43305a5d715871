/*
 * Exercises Delegate with free functions, bound members, lambdas and std::function objects,
 * checking equality, the unset state and invocation. The small types at the top supply targets
 * whose results show what was called. The last two tests let a callback clear its own holder while
 * it runs, which works only if the call keeps the callable alive until it returns.
 */
#include "platform/core/delegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Engine {
namespace {

int Twice(int value) { return value * 2; }
int Thrice(int value) { return value * 3; }

// Add and Subtract share a signature, so only the member pointer tells delegates on one counter
// apart.
struct Counter {
    int total = 0;
    int Add(int value) { return total += value; }
    int Subtract(int value) { return total -= value; }
};

struct Base {
    virtual ~Base() = default;
    virtual std::string Name() { return "base"; }
};
struct Derived : Base {
    std::string Name() override { return "derived"; }
};

using IntDelegate = Delegate<int(int)>;

TEST(Delegate, IdentityFollowsTargetAndFunction)
{
    Counter first;
    Counter second;
    auto lambda = [](int value) { return value; };
    IntDelegate fromLambda(lambda);
    IntDelegate copyOfLambda = fromLambda;

    EXPECT_TRUE(IntDelegate(&Twice) == IntDelegate(&Twice));
    EXPECT_FALSE(IntDelegate(&Twice) == IntDelegate(&Thrice));
    EXPECT_TRUE(IntDelegate(&first, &Counter::Add) == IntDelegate(&first, &Counter::Add));
    EXPECT_FALSE(IntDelegate(&first, &Counter::Add) == IntDelegate(&second, &Counter::Add));
    EXPECT_FALSE(IntDelegate(&first, &Counter::Add) == IntDelegate(&first, &Counter::Subtract));
    EXPECT_TRUE(fromLambda == copyOfLambda);
    EXPECT_FALSE(fromLambda == IntDelegate(lambda)) << "each construction from a callable is a new identity";
    EXPECT_FALSE(fromLambda == IntDelegate(&Twice));
    EXPECT_TRUE(IntDelegate() == IntDelegate(nullptr));
    EXPECT_FALSE(IntDelegate() == IntDelegate(&Twice));
}

TEST(Delegate, NullTargetsGiveUnsetDelegates)
{
    Counter* noCounter = nullptr;
    // Typed null pointers select the function and member constructors, so these cases don't go
    // through the nullptr one.
    int (*noFunction)(int) = nullptr;
    EXPECT_FALSE(IntDelegate());
    EXPECT_FALSE(IntDelegate(std::function<int(int)>()));
    EXPECT_FALSE(IntDelegate(noFunction));
    EXPECT_FALSE(IntDelegate(noCounter, &Counter::Add));
    EXPECT_TRUE(IntDelegate(&Twice));
    EXPECT_THROW(IntDelegate()(1), std::bad_function_call);
}

TEST(Delegate, InvokesFunctionsMembersAndVirtualOverrides)
{
    Counter counter;
    IntDelegate add(&counter, &Counter::Add);
    EXPECT_EQ(IntDelegate(&Twice)(21), 42);
    EXPECT_EQ(add(5), 5);
    // The total goes 0, 5, 10 across the two calls, so the delegate works on the counter itself
    // and not on a copy.
    EXPECT_EQ(add(5), 10);
    EXPECT_EQ(IntDelegate(std::function<int(int)>(&Thrice))(2), 6);

    Derived derived;
    // The member pointer names Base::Name on a Base pointer, yet the call still dispatches
    // virtually and reaches the override.
    Delegate<std::string()> name(static_cast<Base*>(&derived), &Base::Name);
    EXPECT_EQ(name(), "derived");
    EXPECT_TRUE(name == Delegate<std::string()>(static_cast<Base*>(&derived), &Base::Name));
}

// A one-shot callback that clears its own holder while running must still
// be able to use what it captured.
TEST(Delegate, CallMayReassignTheDelegateItRunsFrom)
{
    struct Holder {
        Delegate<void()> callback;
    } holder;
    auto state = std::make_shared<std::string>("alive");
    std::string seen;
    holder.callback = Delegate<void()>([&holder, &seen, state]() {
        holder.callback = nullptr;  // destroys the holder's copy of this lambda
        seen = *state;
    });
    // From here the lambda's capture is the only owner of the string. If the call ran the holder's
    // copy directly, clearing the holder would free the string before it is read.
    state.reset();
    holder.callback();
    EXPECT_EQ(seen, "alive");
    EXPECT_FALSE(holder.callback);
}

TEST(Delegate, InvokeIfSetCallsThroughACopy)
{
    std::function<void(int)> callback;
    EXPECT_FALSE(InvokeIfSet(callback, 1));

    auto state = std::make_shared<int>(0);
    int seen = 0;
    callback = [&callback, &seen, state](int value) {
        callback = nullptr;
        seen = *state + value;
    };
    state.reset();
    // The result says that a callback was run, even though the holder is empty afterwards. The
    // captured 0 plus the argument 7 gives 7.
    EXPECT_TRUE(InvokeIfSet(callback, 7));
    EXPECT_EQ(seen, 7);
    EXPECT_FALSE(callback);
}

}  // namespace
}  // namespace Engine
