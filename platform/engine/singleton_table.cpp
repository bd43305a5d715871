#include "platform/engine/singleton_table.h"

#include <map>
#include <string>

namespace Engine {

namespace {

using SlotMap = std::map<std::string, Ref<Object>, std::less<>>;

// std::map: references to values stay valid as slots are added. Never
// destroyed: singletons are not torn down by exit-time destructors.
SlotMap& Slots()
{
    static SlotMap* slots = new SlotMap();
    return *slots;
}

}  // namespace

Ref<Object>& SingletonTable::Slot(std::string_view fullName)
{
    auto& slots = Slots();
    auto it = slots.find(fullName);
    if (it == slots.end()) it = slots.emplace(std::string(fullName), Ref<Object>()).first;
    return it->second;
}

void SingletonTable::ResetForTests()
{
    for (auto& [name, slot] : Slots()) slot.Reset();
}

}  // namespace Engine
