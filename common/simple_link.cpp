/*
 * Edits and walks lists purely through the nodes' own link accessors; no list object or stored
 * head exists. Head and Tail find the ends by walking from whichever node is given, so work by
 * position or at the tail takes longer as the list grows. Those operations then finish in the
 * plain AddNode, InsertNode and RemoveNodeSelf, which rewrite the links on both sides of the spot.
 */
#include "common/simple_link.h"

#include "platform/core/exceptions.h"

namespace Common::SimpleLink {

namespace {

using LinkNode = SimpleLink::LinkNode;

// A null node would be dereferenced below; raise a catchable error instead.
LinkNode* Required(LinkNode* node, const char* paramName)
{
    if (node == nullptr) {
        throw Engine::ArgumentNullException("Value cannot be null.", paramName);
    }
    return node;
}

}  // namespace

void SimpleLink::AddNode(LinkNode* node, LinkNode* other)
{
    Required(node, "node");
    Required(other, "other");
    // Read before node's link is overwritten; afterwards the rest of the list could not be reached
    // from here.
    LinkNode* next = node->Next();
    node->Next(other);
    other->Pre(node);
    other->Next(next);
    if (next != nullptr) {
        next->Pre(other);
    }
}

void SimpleLink::InsertNode(LinkNode* node, LinkNode* other)
{
    Required(node, "node");
    Required(other, "other");
    LinkNode* previous = node->Pre();
    other->Pre(previous);
    if (previous != nullptr) {
        previous->Next(other);
    }
    node->Pre(other);
    other->Next(node);
}

void SimpleLink::InsertNode(LinkNode* node, int32_t index, LinkNode* other)
{
    Required(other, "other");
    LinkNode* current = Head(node);
    for (int32_t step = 0; step < index; ++step) {
        // In the list A, B, index 5 stops at B and appends after it, while index 1 leaves the loop
        // with B current and inserts before B.
        if (current->Next() == nullptr) {
            AddNode(current, other);
            return;
        }
        current = current->Next();
    }
    InsertNode(current, other);
}

void SimpleLink::PushNode(LinkNode* node, LinkNode* other)
{
    AddNode(Tail(node), other);
}

LinkNode* SimpleLink::PopNode(LinkNode* node)
{
    LinkNode* tail = Tail(node);
    RemoveNodeSelf(tail);
    return tail;
}

LinkNode* SimpleLink::RemoveNodeSelf(LinkNode* node)
{
    Required(node, "node");
    LinkNode* previous = node->Pre();
    LinkNode* next = node->Next();
    if (previous != nullptr) {
        previous->Next(next);
    }
    if (next != nullptr) {
        next->Pre(previous);
    }
    node->Pre(nullptr);
    node->Next(nullptr);
    // Gives the caller a handle to what remains of the list, since the removed node no longer
    // leads there.
    return next != nullptr ? next : previous;
}

LinkNode* SimpleLink::Head(LinkNode* node)
{
    Required(node, "node");
    while (node->Pre() != nullptr) {
        node = node->Pre();
    }
    return node;
}

LinkNode* SimpleLink::Tail(LinkNode* node)
{
    Required(node, "node");
    while (node->Next() != nullptr) {
        node = node->Next();
    }
    return node;
}

int32_t SimpleLink::Count(LinkNode* node)
{
    Required(node, "node");
    // Starts at 1 for the node itself, which both loops skip.
    int32_t count = 1;
    for (LinkNode* p = node->Pre(); p != nullptr; p = p->Pre()) {
        ++count;
    }
    for (LinkNode* n = node->Next(); n != nullptr; n = n->Next()) {
        ++count;
    }
    return count;
}

void SimpleLink::ForEachNode(LinkNode* node, const std::function<void(LinkNode*)>& iterateFunc)
{
    Required(node, "node");
    // Must come before Head and the loop below, which would not end on a cycle.
    if (CheckCycle(node)) {
        throw Engine::InvalidOperationException("You can't iterate a cycle link list!");
    }
    LinkNode* current = Head(node);
    while (current != nullptr) {
        iterateFunc(current);
        current = current->Next();
    }
}

bool SimpleLink::CheckCycle(LinkNode* node)
{
    LinkNode* slow = node;
    LinkNode* fast = node;
    while (fast != nullptr && fast->Next() != nullptr) {
        slow = slow->Next();
        // Inside a cycle fast gains one node per round, so the two must meet: with A and B linked
        // in a ring, both stand on A after the second round.
        fast = fast->Next()->Next();
        if (slow == fast) {
            return true;
        }
    }
    return false;
}

}  // namespace Common::SimpleLink
