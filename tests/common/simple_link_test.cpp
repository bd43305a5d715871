/*
 * Checks the SimpleLink functions on a small node type whose links are plain fields. Most tests
 * chain A, B and C, use X as the newcomer or the lone node, and compare the list written out as
 * names from its head. Many calls deliberately start from a middle or last node, since the
 * functions find the head or tail themselves. Rings are made by writing the fields directly.
 */
#include "common/simple_link.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace Common::SimpleLink {
namespace {

using LinkNode = SimpleLink::LinkNode;

// Links are raw pointers that own nothing: the nodes are members of the fixture, and a test may
// bend the fields into shapes no list function would build.
struct Node final : LinkNode {
    explicit Node(std::string name) : name(std::move(name)) {}
    LinkNode* Next() const override { return next; }
    void Next(LinkNode* value) override { next = value; }
    LinkNode* Pre() const override { return pre; }
    void Pre(LinkNode* value) override { pre = value; }

    std::string name;
    LinkNode* next = nullptr;
    LinkNode* pre = nullptr;
};

std::string NameOf(const LinkNode* node)
{
    // The downcast holds because each node linked in these tests is a Node.
    return node == nullptr ? "none" : static_cast<const Node*>(node)->name;
}

// Both sides must be null; a removed node that kept one link would still lead back into its old
// list.
bool Detached(const LinkNode& node) { return node.Next() == nullptr && node.Pre() == nullptr; }

// Public so the case tables' lambdas can reach the nodes.
class SimpleLinkTest : public ::testing::Test {
public:
    // Chains the nodes in the given order with mirrored links.
    static void Chain(std::initializer_list<Node*> nodes)
    {
        Node* previous = nullptr;
        // Sets the first node's Pre to null but never writes the last node's Next, so a node used
        // before needs Unlink first.
        for (Node* node : nodes) {
            node->pre = previous;
            if (previous != nullptr) {
                previous->next = node;
            }
            previous = node;
        }
    }

    // Names from the head along Next, e.g. "A,B,C"; fails the test where a
    // Pre link does not mirror the Next link before it.
    static std::string Names(LinkNode* any)
    {
        // Walks back to the head first, so any member will do as the start. On a ring this would
        // never end, so it is meant for open lists.
        LinkNode* head = any;
        while (head->Pre() != nullptr) {
            head = head->Pre();
        }
        std::string names;
        for (LinkNode* node = head; node != nullptr; node = node->Next()) {
            if (node->Next() != nullptr) {
                EXPECT_EQ(node->Next()->Pre(), node) << "links around " << NameOf(node) << " are not mirrored";
            }
            names += (names.empty() ? "" : ",") + NameOf(node);
        }
        return names;
    }

    void Unlink()
    {
        // Includes X, which Chain does not touch in the table tests and which would carry its
        // links from one case into the next.
        for (Node* node : {&a, &b, &c, &x}) {
            node->next = nullptr;
            node->pre = nullptr;
        }
    }

    Node a{"A"}, b{"B"}, c{"C"}, x{"X"};
};

TEST_F(SimpleLinkTest, AddAndInsertLinkBesideTheGivenNode)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture and get the fixture as their
        // argument.
        void (*link)(SimpleLinkTest&);
        const char* expected;
    };
    // Indexes count from the head whichever node is given: index 2 from B puts X in C's place and
    // moves C back, giving A,B,X,C. An index at or past the count appends, as 3 and 40 do, and a
    // negative one goes to the front.
    const Case cases[] = {
        {"add after head", [](SimpleLinkTest& t) { SimpleLink::AddNode(&t.a, &t.x); }, "A,X,B,C"},
        {"add after tail", [](SimpleLinkTest& t) { SimpleLink::AddNode(&t.c, &t.x); }, "A,B,C,X"},
        {"insert before head", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.a, &t.x); }, "X,A,B,C"},
        {"insert before middle", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.b, &t.x); }, "A,X,B,C"},
        {"push from middle", [](SimpleLinkTest& t) { SimpleLink::PushNode(&t.b, &t.x); }, "A,B,C,X"},
        {"index 0 from middle", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.b, 0, &t.x); }, "X,A,B,C"},
        {"index 2 from middle", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.b, 2, &t.x); }, "A,B,X,C"},
        {"index of the tail", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.a, 2, &t.x); }, "A,B,X,C"},
        {"index equal to count", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.c, 3, &t.x); }, "A,B,C,X"},
        {"index past the tail", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.a, 40, &t.x); }, "A,B,C,X"},
        {"negative index", [](SimpleLinkTest& t) { SimpleLink::InsertNode(&t.c, -2, &t.x); }, "X,A,B,C"},
    };
    for (const Case& test : cases) {
        Unlink();
        Chain({&a, &b, &c});
        test.link(*this);
        // Read from B, which is in the list in each case and lets Names find the new head when X
        // has taken A's place.
        EXPECT_EQ(Names(&b), test.expected) << test.name;
    }
}

TEST_F(SimpleLinkTest, LinkingIntoALoneNode)
{
    SimpleLink::InsertNode(&a, 5, &x);
    EXPECT_EQ(Names(&a), "A,X");
    // Index 0 is taken from the head A and not from the given X, so B lands in front of both.
    SimpleLink::InsertNode(&x, 0, &b);
    EXPECT_EQ(Names(&a), "B,A,X");
}

TEST_F(SimpleLinkTest, PopNodeTakesTheTail)
{
    Chain({&a, &b, &c});
    // Given the head, the call still takes the far end; the node passed in only says which list is
    // meant.
    EXPECT_EQ(SimpleLink::PopNode(&a), &c);
    EXPECT_TRUE(Detached(c));
    EXPECT_EQ(Names(&a), "A,B");

    EXPECT_EQ(SimpleLink::PopNode(&x), &x) << "a lone node pops itself";
    EXPECT_TRUE(Detached(x));
}

TEST_F(SimpleLinkTest, RemoveNodeSelfReturnsNextElsePreElseNone)
{
    // One list shrinks through three calls, from A,B,C to A,C to A, so each call meets a different
    // case: a next node, only a previous one, and neither.
    Chain({&a, &b, &c});
    EXPECT_EQ(SimpleLink::RemoveNodeSelf(&b), &c);
    EXPECT_TRUE(Detached(b));
    EXPECT_EQ(Names(&a), "A,C");

    EXPECT_EQ(SimpleLink::RemoveNodeSelf(&c), &a) << "the last node gives its predecessor";
    EXPECT_TRUE(Detached(c));
    EXPECT_EQ(Names(&a), "A");

    EXPECT_EQ(SimpleLink::RemoveNodeSelf(&a), nullptr) << "a lone node gives none";
    EXPECT_TRUE(Detached(a));
}

TEST_F(SimpleLinkTest, HeadTailAndCountFromAnyNode)
{
    Chain({&a, &b, &c});
    for (LinkNode* node : {&a, &b, &c}) {
        EXPECT_EQ(SimpleLink::Head(node), &a);
        EXPECT_EQ(SimpleLink::Tail(node), &c);
        // The count covers the whole list, so starting at C also gives 3 and not 1.
        EXPECT_EQ(SimpleLink::Count(node), 3);
    }
    EXPECT_EQ(SimpleLink::Head(&x), &x);
    EXPECT_EQ(SimpleLink::Tail(&x), &x);
    EXPECT_EQ(SimpleLink::Count(&x), 1);
}

TEST_F(SimpleLinkTest, CheckCycleFollowsNextOnly)
{
    struct Case {
        const char* name;
        void (*shape)(SimpleLinkTest&);
        bool cycle;
    };
    const Case cases[] = {
        {"plain list", [](SimpleLinkTest& t) { Chain({&t.a, &t.b, &t.c}); }, false},
        {"single node", [](SimpleLinkTest&) {}, false},
        {"circle of two",
         [](SimpleLinkTest& t) {
             Chain({&t.a, &t.b});
             t.b.next = &t.a;
             t.a.pre = &t.b;
         },
         true},
        {"circle of three",
         [](SimpleLinkTest& t) {
             Chain({&t.a, &t.b, &t.c});
             t.c.next = &t.a;
             t.a.pre = &t.c;
         },
         true},
        {"tail back to the second",
         [](SimpleLinkTest& t) {
             Chain({&t.a, &t.b, &t.c});
             // B's Pre still points to A, so this loop exists along Next only. The walk goes A, B,
             // C, B and never returns to A, so comparing with the start node alone would miss it.
             t.c.next = &t.b;
         },
         true},
        {"node linked to itself", [](SimpleLinkTest& t) { t.a.next = &t.a; }, true},
    };
    for (const Case& test : cases) {
        Unlink();
        test.shape(*this);
        EXPECT_EQ(SimpleLink::CheckCycle(&a), test.cycle) << test.name;
    }
    // Null counts as having no cycle, where Head, Count and ForEachNode throw for it.
    EXPECT_FALSE(SimpleLink::CheckCycle(nullptr));
}

TEST_F(SimpleLinkTest, ForEachNodeVisitsFromTheHead)
{
    Chain({&a, &b, &c});
    std::vector<std::string> visited;
    // Starts at the tail, yet A is visited first.
    SimpleLink::ForEachNode(&c, [&](LinkNode* node) { visited.push_back(NameOf(node)); });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(SimpleLinkTest, ForEachNodeReadsNextAfterTheCallback)
{
    Chain({&a, &b, &c});
    std::vector<std::string> visited;
    SimpleLink::ForEachNode(&a, [&](LinkNode* node) {
        visited.push_back(NameOf(node));
        if (node == &a) {
            SimpleLink::AddNode(&a, &x);  // lands right after the node being visited
            // C is gone before the walk reaches it, so it must not be visited, while X, added
            // during A's own call, must be. Reading Next before the callback would give A,B.
            SimpleLink::RemoveNodeSelf(&c);
        }
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "X", "B"}));
}

TEST_F(SimpleLinkTest, ForEachNodeRefusesACycleWithoutCalling)
{
    Chain({&a, &b, &c});
    c.next = &a;
    // With Pre closed as well, a plain walk back to find the head would never end, so the cycle
    // has to be noticed before that.
    a.pre = &c;
    int calls = 0;
    try {
        SimpleLink::ForEachNode(&b, [&](LinkNode*) { ++calls; });
        // Reached only if nothing was thrown; without it a silent return would pass.
        ADD_FAILURE() << "no error raised";
    } catch (const Engine::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "You can't iterate a cycle link list!");
    }
    // The refusal comes before the first node, so no callback sees part of a ring.
    EXPECT_EQ(calls, 0);
}

TEST_F(SimpleLinkTest, NullNodesRaiseArgumentNull)
{
    // Turns a call into the name of the parameter it rejected, so that each check also tells which
    // of the two nodes was found null.
    auto paramOf = [](auto call) -> std::string {
        try {
            call();
        } catch (const Engine::ArgumentNullException& error) {
            return error.ParamName();
        }
        return "no error";
    };
    EXPECT_EQ(paramOf([] { SimpleLink::Head(nullptr); }), "node");
    EXPECT_EQ(paramOf([] { SimpleLink::Count(nullptr); }), "node");
    EXPECT_EQ(paramOf([&] { SimpleLink::AddNode(&a, nullptr); }), "other");
    EXPECT_EQ(paramOf([&] { SimpleLink::InsertNode(nullptr, &x); }), "node");
    EXPECT_EQ(paramOf([&] { SimpleLink::InsertNode(&a, 1, nullptr); }), "other");
    EXPECT_EQ(paramOf([] { SimpleLink::ForEachNode(nullptr, [](LinkNode*) {}); }), "node");
    // The failed calls that were given A left its links alone, so arguments are checked before any
    // link is written.
    EXPECT_TRUE(Detached(a));
}

}  // namespace
}  // namespace Common::SimpleLink
