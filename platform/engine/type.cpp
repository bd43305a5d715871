/*
 * Keeps a process-wide table of type descriptions and named message handlers, and creates objects
 * from them. A Type is built first and enters the table only through Register; Find, All and
 * FindMessageHandler then read that table under the same mutex. Creation takes no lock, because it
 * uses only the factory pointers stored in the Type itself. A thread-local module name, set by
 * ModuleRegistrationScope, is copied into each Type as it is constructed.
 */
#include "platform/engine/type.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/engine/component_messages.h"

namespace Engine {

namespace {

// The mutex guards all three containers. byName holds one type per full name, while inOrder also
// keeps later types with the same name. Messages are keyed by Type address, so types sharing a
// name keep separate handlers.
struct TypeRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, const Type*> byName;
    std::vector<const Type*> inOrder;
    std::unordered_map<const Type*, std::map<std::string, MessageHandler, std::less<>>> messages;
};

// Never destroyed: types register from static initialisers of any library
// and may be looked up until the very end of the process.
TypeRegistry& Registry()
{
    static TypeRegistry* registry = new TypeRegistry();
    return *registry;
}

thread_local std::string registeringModule;

}  // namespace

// The module name is read here, not in Register, so the scope must already be open when
// StaticType() first runs for the class.
Type::Type(std::string_view fullName, const Type* base, Kind kind, Factory factory, PlainFactory plainFactory,
           Upcast upcast, uint8_t frameCallbacks)
    : fullName_(fullName),
      base_(base),
      kind_(kind),
      factory_(factory),
      plainFactory_(plainFactory),
      upcast_(upcast),
      frameCallbacks_(frameCallbacks),
      moduleName_(registeringModule)
{
}

void Type::Register(const void* registrar) const
{
    TypeRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const void* unset = nullptr;
    // Only the first call for a given Type gets past this exchange, so repeated initialisers
    // cannot add it to inOrder twice or report it as its own duplicate.
    if (!registrar_.compare_exchange_strong(unset, registrar, std::memory_order_acq_rel)) return;  // already in
    registry.inOrder.push_back(this);
    auto [it, inserted] = registry.byName.emplace(fullName_, this);
    if (!inserted) {
        Log::Error(fmt::format("type {} is registered twice; the first registration is kept", fullName_));
    }
}

void Type::Register() const { Register(__builtin_return_address(0)); }

std::string_view Type::Name() const
{
    std::string_view full = fullName_;
    // Cuts at whichever separator comes last: in "Common.GameTimer+TimerRunner" that is the '+' at
    // index 16, so the view starts at 17. It points into fullName_ and needs no copy.
    size_t cut = full.find_last_of(".+");
    return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

void Type::InterfaceAnswer(uint32_t slot, InterfaceMatch answer) const
{
    // Grows on demand: storing slot 5 in an empty vector makes six entries, with 0 to 4 left
    // Unknown.
    if (slot >= interfaceAnswers_.size()) interfaceAnswers_.resize(slot + 1, InterfaceMatch::Unknown);
    interfaceAnswers_[slot] = answer;
}

uint32_t Type::NewInterfaceSlot()
{
    static std::atomic<uint32_t> next{0};
    // Relaxed order is enough, since callers need only distinct numbers.
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool Type::IsInstance(const Object& object) const { return object.GetType().IsA(*this); }

Ref<Object> Type::CreateInstance() const
{
    if (kind_ == Kind::Plain) {
        Log::Error(fmt::format("{} is a plain type: create it with CreateShared", fullName_));
        return {};
    }
    if (kind_ != Kind::Object) {
        Log::Error(fmt::format("{} is not a free-standing object type: add components with SceneNode::AddComponent "
                               "and create nodes with SceneNode::Create",
                               fullName_));
        return {};
    }
    if (!factory_) {
        Log::Error(fmt::format("{} cannot be created: it is abstract or has no public default constructor", fullName_));
        return {};
    }
    return factory_();
}

std::shared_ptr<void> Type::CreatePlainFor(const Type& target) const
{
    if (kind_ != Kind::Plain) {
        Log::Error(fmt::format("CreateShared: {} is an engine object type: use CreateInstance, SceneNode::Create or "
                               "AddComponent",
                               fullName_));
        return nullptr;
    }
    // Checked before construction, so the upcast in CreateShared finds its target on the base
    // chain.
    if (!IsA(target)) {
        Log::Error(fmt::format("CreateShared: {} does not derive from {}", fullName_, target.fullName_));
        return nullptr;
    }
    if (!plainFactory_) {
        Log::Error(fmt::format("{} cannot be created: it is abstract or has no public default constructor", fullName_));
        return nullptr;
    }
    return plainFactory_();
}

const Type* Type::Find(std::string_view fullName)
{
    TypeRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byName.find(std::string(fullName));
    return it == registry.byName.end() ? nullptr : it->second;
}

std::vector<const Type*> Type::All()
{
    TypeRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.inOrder;
}

// Saving the previous name lets scopes nest; they must end in reverse order on the thread that
// opened them.
ModuleRegistrationScope::ModuleRegistrationScope(std::string moduleName)
    : previous_(std::exchange(registeringModule, std::move(moduleName)))
{
}

ModuleRegistrationScope::~ModuleRegistrationScope() { registeringModule = std::move(previous_); }

bool MessageHandler::Accepts(const MessageArgument& argument) const
{
    switch (parameter) {
    // A handler without a parameter accepts any argument.
    case MessageParameter::None: return true;
    case MessageParameter::Int32: return std::holds_alternative<int32_t>(argument);
    case MessageParameter::Text: return std::holds_alternative<std::string>(argument);
    case MessageParameter::Float: return std::holds_alternative<float>(argument);
    }
    return false;
}

void RegisterMessageHandler(const Type& type, std::string name, MessageHandler handler)
{
    TypeRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // try_emplace keeps the first handler for a name, so pointers already handed out never see it
    // replaced.
    registry.messages[&type].try_emplace(std::move(name), std::move(handler));
}

const MessageHandler* FindMessageHandler(const Type& type, std::string_view name)
{
    TypeRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Starts at the most derived type, so its handler hides a base's handler of the same name.
    for (const Type* current = &type; current; current = current->Base()) {
        auto table = registry.messages.find(current);
        if (table == registry.messages.end()) continue;
        auto handler = table->second.find(name);
        // Entries are never removed, so the pointer stays valid after unlocking.
        if (handler != table->second.end()) return &handler->second;
    }
    return nullptr;
}

}  // namespace Engine
