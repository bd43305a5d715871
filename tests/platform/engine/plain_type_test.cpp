// Plain (non-engine-object) classes in the type registry: lookup by full
// name, IsA along the registered chain, and CreateShared seen as a base.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"

namespace PlainTypeTests {

// Outside any anonymous namespace so their registered names are stable.
class Message {
    // The void base ends the registered chain, so Base() is null for this type.
    ENGINE_PLAIN_TYPE(Message, "PlainTypeTests.Message", void)

public:
    virtual ~Message() = default;
    virtual std::string Text() const = 0;
};

// Concrete and default constructible, so it can be created itself as well as serve as the middle
// link below LoginReply.
class Reply : public Message {
    ENGINE_PLAIN_TYPE(Reply, "PlainTypeTests.Reply", Message)

public:
    std::string Text() const override { return "reply"; }
    // A nonzero value to read back through a Reply pointer: a wrongly adjusted pointer would not
    // find 7 there.
    int code = 7;
};

// Not registered; placed first so that Reply's part of a LoginReply does not
// start at the object's address, which a missing pointer adjustment would miss.
class Padding {
public:
    virtual ~Padding() = default;
    double padding[3] = {1.0, 2.0, 3.0};
};

// Counts the LoginReply objects now alive. The tests use it to see that shared owners destroy what
// they were given and that refused requests leave nothing behind.
inline int& LoginRepliesAlive()
{
    static int alive = 0;
    return alive;
}

// Padding is a C++ base only. The registered chain goes to Reply, and IsA knows nothing of
// Padding.
class LoginReply : public Padding, public Reply {
    ENGINE_PLAIN_TYPE(LoginReply, "PlainTypeTests.Outer+LoginReply", Reply)

public:
    LoginReply() { ++LoginRepliesAlive(); }
    // Reached even when the owner holds only a Message or Reply pointer, because Message's
    // destructor is virtual.
    ~LoginReply() override { --LoginRepliesAlive(); }
    std::string Text() const override { return "login reply " + account; }
    std::string account = "guest";
};

class Unrelated {
    ENGINE_PLAIN_TYPE(Unrelated, "PlainTypeTests.Unrelated", void)

public:
    virtual ~Unrelated() = default;
};

// Derives from Message so that a request for a Message is refused for its constructor alone, not
// for a wrong target type.
class NoDefaultConstructor : public Message {
    ENGINE_PLAIN_TYPE(NoDefaultConstructor, "PlainTypeTests.NoDefaultConstructor", Message)

public:
    explicit NoDefaultConstructor(int value) : value_(value) {}
    std::string Text() const override { return std::to_string(value_); }

private:
    int value_;
};

namespace {

TEST(PlainTypeTest, PlainTypesAreFoundByFullNameWithTheirChain)
{
    const Engine::Type* login = Engine::Type::Find("PlainTypeTests.Outer+LoginReply");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login, &Engine::TypeOf<LoginReply>());
    EXPECT_EQ(login->GetKind(), Engine::Type::Kind::Plain);
    EXPECT_FALSE(login->IsComponent());
    EXPECT_EQ(login->Name(), "LoginReply");
    EXPECT_EQ(login->Base(), &Engine::TypeOf<Reply>());
    // The whole chain is LoginReply, Reply, Message, and then null.
    EXPECT_EQ(login->Base()->Base(), &Engine::TypeOf<Message>());
    EXPECT_EQ(Engine::TypeOf<Message>().Base(), nullptr);
    EXPECT_NE(login->RegistrarAddress(), nullptr);
    EXPECT_TRUE(login->CanCreate());
    EXPECT_FALSE(Engine::TypeOf<Message>().CanCreate());
    // The class is concrete, but its only constructor other than the copying ones needs an int.
    EXPECT_FALSE(Engine::TypeOf<NoDefaultConstructor>().CanCreate());
}

TEST(PlainTypeTest, IsAFollowsTheRegisteredChainOnly)
{
    const Engine::Type& message = Engine::TypeOf<Message>();
    const Engine::Type& reply = Engine::TypeOf<Reply>();
    const Engine::Type& login = Engine::TypeOf<LoginReply>();
    const Engine::Type& unrelated = Engine::TypeOf<Unrelated>();
    // An engine type, included to show that the plain and engine families never count as each
    // other's bases, in either direction.
    const Engine::Type& object = Engine::TypeOf<Engine::Object>();
    struct Case {
        const Engine::Type& type;
        const Engine::Type& base;
        bool expected;
    };
    // A type is its own base, and every type above it in the chain matches too. Swapping a
    // matching pair of different types gives false, as with reply and message.
    const Case cases[] = {
        {login, login, true},      {login, reply, true},         {login, message, true},
        {reply, message, true},    {message, reply, false},      {reply, login, false},
        {login, unrelated, false}, {unrelated, message, false},  {login, object, false},
        {object, message, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type.IsA(c.base), c.expected) << c.type.FullName() << " IsA " << c.base.FullName();
    }
}

TEST(PlainTypeTest, CreateSharedGivesTheExactClassSeenAsItsBase)
{
    const Engine::Type* login = Engine::Type::Find("PlainTypeTests.Outer+LoginReply");
    ASSERT_NE(login, nullptr);
    {
        // The class is picked at run time by its name, while the caller knows only the base it
        // wants to use.
        std::shared_ptr<Message> asRoot = login->CreateShared<Message>();
        ASSERT_NE(asRoot, nullptr);
        EXPECT_EQ(asRoot->Text(), "login reply guest");
        EXPECT_EQ(LoginRepliesAlive(), 1);
        auto* exact = dynamic_cast<LoginReply*>(asRoot.get());
        ASSERT_NE(exact, nullptr);
        // The compiler's own conversion from LoginReply to Message yields the right address, so
        // equality shows that CreateShared made the same adjustment past Padding.
        EXPECT_EQ(static_cast<Message*>(exact), asRoot.get());

        std::shared_ptr<Reply> asMiddle = login->CreateShared<Reply>();
        ASSERT_NE(asMiddle, nullptr);
        EXPECT_EQ(asMiddle->code, 7);
        EXPECT_EQ(asMiddle->Text(), "login reply guest");
        // The same address check for the middle class of the chain.
        EXPECT_EQ(static_cast<Reply*>(dynamic_cast<LoginReply*>(asMiddle.get())), asMiddle.get());
        // asRoot still owns the first instance, so this one is the second.
        EXPECT_EQ(LoginRepliesAlive(), 2);

        std::shared_ptr<LoginReply> asItself = login->CreateShared<LoginReply>();
        ASSERT_NE(asItself, nullptr);
        // Asking for the exact class gives access to all of its parts, including Padding, whose
        // third value is 3.0.
        EXPECT_EQ(asItself->padding[2], 3.0);
        EXPECT_EQ(LoginRepliesAlive(), 3);
    }
    // Each owner destroyed its instance as a LoginReply.
    EXPECT_EQ(LoginRepliesAlive(), 0);

    // A second class created as the same base, to show that the result follows the type asked and
    // not the target.
    std::shared_ptr<Message> reply = Engine::TypeOf<Reply>().CreateShared<Message>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->Text(), "reply");
}

TEST(PlainTypeTest, CreateSharedRefusesWhatItCannotMake)
{
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers, and
        // shared_ptr<void> lets rows with different targets share one signature.
        std::shared_ptr<void> (*create)();
        const char* error;
    };
    // The rows cover the two ways a target can be wrong and the three ways a type cannot be made.
    // Asking a Reply for a LoginReply fails because a base object is not an instance of its
    // derived class.
    const Case cases[] = {
        {"unrelated target",
         [] { return std::shared_ptr<void>(Engine::TypeOf<LoginReply>().CreateShared<Unrelated>()); },
         "does not derive from PlainTypeTests.Unrelated"},
        {"derived target", [] { return std::shared_ptr<void>(Engine::TypeOf<Reply>().CreateShared<LoginReply>()); },
         "does not derive from PlainTypeTests.Outer+LoginReply"},
        {"abstract", [] { return std::shared_ptr<void>(Engine::TypeOf<Message>().CreateShared<Message>()); },
         "abstract"},
        {"no default constructor",
         [] { return std::shared_ptr<void>(Engine::TypeOf<NoDefaultConstructor>().CreateShared<Message>()); },
         "abstract or has no public default constructor"},
        {"engine object type",
         [] { return std::shared_ptr<void>(Engine::TypeOf<Engine::Component>().CreateShared<Message>()); },
         "is an engine object type"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row, so errors from earlier rows are not counted.
        Engine::LogCapture logs;
        EXPECT_EQ(c.create(), nullptr) << c.name;
        EXPECT_EQ(logs.Count(Engine::LogLevel::Error), 1) << c.name;
        // Together with the total of 1 above, this shows that the single logged error is the
        // expected one.
        EXPECT_EQ(logs.Count(Engine::LogLevel::Error, c.error), 1) << c.name;
    }
    // The first row asks LoginReply for a foreign type, and the refusal must not leave an instance
    // behind.
    EXPECT_EQ(LoginRepliesAlive(), 0);
}

TEST(PlainTypeTest, PlainTypesAreNotEngineObjects)
{
    Engine::LogCapture logs;
    // CreateInstance returns engine objects, so a plain type gets an empty ref and a logged error
    // here even though its CanCreate() is true.
    EXPECT_FALSE(Engine::TypeOf<LoginReply>().CreateInstance().HasReference());
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "plain type"), 1);
}

}  // namespace
}  // namespace PlainTypeTests
