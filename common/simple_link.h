#pragma once
// Static operations on intrusive doubly linked lists: the game's own objects
// implement LinkNode and carry their links, and any node of a list serves as
// the handle to the whole list. The operations keep Next and Pre mirrored.
//
// Lifetime: the list never owns its nodes; LinkNode pointers are borrowed,
// and the caller keeps every linked node alive while it stays linked.
// Threading: main thread only.
//
// Preconditions: `other` is detached (no Pre, no Next). Head, Tail, Count and
// InsertNode walk the links and expect a list without a cycle; on a cycle
// they do not return. ForEachNode checks for a cycle first. A null `node` or
// `other` raises Engine::ArgumentNullException.

#include <cstdint>
#include <functional>

namespace Common::SimpleLink {

class SimpleLink {
public:
    // Implemented by the game's node classes; members in slot order.
    class LinkNode {
    public:
        virtual ~LinkNode() = default;
        virtual LinkNode* Next() const = 0;
        virtual void Next(LinkNode* value) = 0;
        virtual LinkNode* Pre() const = 0;
        virtual void Pre(LinkNode* value) = 0;
    };

    SimpleLink() = delete;

    // Links `other` right after `node`.
    static void AddNode(LinkNode* node, LinkNode* other);
    // Links `other` right before `node`.
    static void InsertNode(LinkNode* node, LinkNode* other);
    // Links `other` so that it ends up at position `index` of node's list
    // (0: the new head). A negative index inserts before the head; an index
    // at or past the count appends after the tail.
    static void InsertNode(LinkNode* node, int32_t index, LinkNode* other);
    // Links `other` after the tail of node's list.
    static void PushNode(LinkNode* node, LinkNode* other);
    // Unlinks the tail of node's list and returns it (for a lone node, the
    // node itself, still detached).
    static LinkNode* PopNode(LinkNode* node);
    // Unlinks `node`, clears its links and returns its former Next, else its
    // former Pre, else null.
    static LinkNode* RemoveNodeSelf(LinkNode* node);

    static LinkNode* Head(LinkNode* node);
    static LinkNode* Tail(LinkNode* node);
    // Number of nodes in node's list.
    static int32_t Count(LinkNode* node);

    // Calls iterateFunc with every node from the head along Next. The next
    // node is read after each call returns, so the callback may relink nodes
    // further along but must not unlink the node it is given. Throws
    // Engine::InvalidOperationException "You can't iterate a cycle link list!"
    // (calling nothing) when Next runs into a cycle from `node`.
    static void ForEachNode(LinkNode* node, const std::function<void(LinkNode*)>& iterateFunc);

    // Whether following Next from `node` runs into a cycle (null: false).
    static bool CheckCycle(LinkNode* node);
};

}  // namespace Common::SimpleLink
