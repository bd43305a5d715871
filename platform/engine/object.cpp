/*
 * Gives each engine object its id and keeps a process-wide, mutex-guarded map from id to object,
 * with live totals overall and per type. An object takes its id in the constructor, joins the map
 * and totals in Register, leaves the totals in MarkDestroyed and leaves the map only when its
 * memory is freed. Lookups can therefore meet destroyed objects and ones being freed, and must
 * filter out both.
 */
#include "platform/engine/object.h"

#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/engine/type.h"

namespace Engine {

namespace {

struct ObjectRegistry {
    std::mutex mutex;
    std::unordered_map<int32_t, Object*> objects;
    int32_t lastId = 0;
    std::atomic<int64_t> liveCount{0};
};

// Never destroyed: objects held by statics may be freed during exit.
ObjectRegistry& Registry()
{
    static ObjectRegistry* registry = new ObjectRegistry();
    return *registry;
}

// A depth rather than a flag: a constructor may create another object through a factory, and the
// end of that inner scope (2 to 1) must leave the outer one open.
thread_local int constructionDepth = 0;

int32_t NewInstanceId()
{
    if (constructionDepth == 0) {
        throw InvalidOperationException(
            "engine objects are created with NewObject, SceneNode::Create or SceneNode::AddComponent");
    }
    ObjectRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    if (registry.lastId == std::numeric_limits<int32_t>::max()) {
        throw InvalidOperationException("instance ids are exhausted");
    }
    // Ids start at 1, which leaves 0 free to mean none in WeakRef and FindFirstLiveObject.
    return ++registry.lastId;
}

[[maybe_unused]] const Type& objectTypeAtStartup = Object::StaticType();

}  // namespace

ObjectAccess::ConstructionScope::ConstructionScope() { ++constructionDepth; }
ObjectAccess::ConstructionScope::~ConstructionScope() { --constructionDepth; }

Object::Object() : instanceId_(NewInstanceId()) {}

Object::~Object()
{
    ObjectRegistry& registry = Registry();
    {
        std::lock_guard lock(registry.mutex);
        registry.objects.erase(instanceId_);
    }
    if (counted_) {
        type_->liveCount_.fetch_sub(1, std::memory_order_relaxed);
        registry.liveCount.fetch_sub(1, std::memory_order_relaxed);
    }
}

const Type& Object::StaticType()
{
    static const Type& type = Type::Describe<Object, void>("Engine.Object");
    static const bool registered = (type.Register(), true);
    (void)registered;
    return type;
}

const Type& Object::GetType() const { return StaticType(); }

void Object::Register()
{
    ObjectRegistry& registry = Registry();
    // The virtual call reaches the most derived class only once construction is over. The result
    // is kept because GetType inside ~Object would answer Object's own type.
    type_ = &GetType();
    {
        std::lock_guard lock(registry.mutex);
        registry.objects.emplace(instanceId_, this);
    }
    // Set after the insert: if emplace throws, the destructor must not subtract a count that was
    // never added.
    counted_ = true;
    type_->liveCount_.fetch_add(1, std::memory_order_relaxed);
    registry.liveCount.fetch_add(1, std::memory_order_relaxed);
}

void Object::MarkDestroyed()
{
    alive_.store(false, std::memory_order_release);
    if (counted_) {
        counted_ = false;
        type_->liveCount_.fetch_sub(1, std::memory_order_relaxed);
        Registry().liveCount.fetch_sub(1, std::memory_order_relaxed);
    }
}

int64_t Object::LiveCount() { return Registry().liveCount.load(std::memory_order_relaxed); }

int64_t Object::LiveCount(const Type& type)
{
    int64_t count = 0;
    for (const Type* candidate : Type::All()) {
        if (candidate->IsA(type)) count += candidate->liveCount_.load(std::memory_order_relaxed);
    }
    return count;
}

Object* Detail::AcquireLiveObject(int32_t instanceId) noexcept
{
    ObjectRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.objects.find(instanceId);
    if (it == registry.objects.end()) return nullptr;
    Object* object = it->second;
    if (!object->IsAlive()) return nullptr;
    // An object whose count already reached zero is being freed: never revive it.
    int32_t count = object->refCount_.load(std::memory_order_relaxed);
    do {
        if (count == 0) return nullptr;
    } while (!object->refCount_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel));
    return object;
}

// The predicate runs with the registry mutex held, so it must not create, free or look up engine
// objects. The map is unordered, so the whole of it is scanned for the lowest id, which is the
// oldest object: matches 7, 3 and 9 give 3.
Ref<Object> Detail::FindFirstLiveObject(const std::function<bool(const Object&)>& matches)
{
    int32_t firstId = 0;
    {
        ObjectRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [id, object] : registry.objects) {
            // A zero count means the object is being freed on another thread.
            if (object->refCount_.load(std::memory_order_acquire) == 0) continue;
            if ((firstId == 0 || id < firstId) && object->IsAlive() && matches(*object)) firstId = id;
        }
    }
    return firstId == 0 ? Ref<Object>() : FindObjectFromInstanceID(firstId);
}

Ref<Object> FindObjectFromInstanceID(int32_t instanceId)
{
    Object* object = Detail::AcquireLiveObject(instanceId);
    if (!object) return {};
    Ref<Object> ref(object);
    // For an object with one holder the count goes 1 to 2 on acquire, 3 with `ref`, and back to 2
    // here.
    Detail::ReleaseObject(object);  // the acquired count, now held by `ref`
    return ref;
}

}  // namespace Engine
