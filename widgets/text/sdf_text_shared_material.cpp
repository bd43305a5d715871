/*
 * Shares one styled material among the holders of an equal origin and style, counting their
 * references. Add looks among the live entries first, then among those set aside, and builds a new
 * material last. Remove and Release both go through GiveBack and differ in what happens to the
 * last reference. A flush counter, advanced by EndFlush, tells entries set aside in the current
 * flush from older ones and so decides whether they are reused, kept or destroyed.
 */
#include "widgets/text/sdf_text_shared_material.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/test_reset.h"

namespace NativeScripts {

using Engine::Material;
using Engine::Ref;

namespace {

constexpr size_t kInitialPoolCapacity = 32;

using Entry = SdfTextSharedMaterial::MatEntry;

// An entry whose last holder restyled away, with the flush it left in.
struct SetAside {
    std::unique_ptr<Entry> entry;
    // Value of the pool's counter when the entry was set aside. With 5 here, the sweep ending
    // flush 5 keeps the entry, an Add during flush 6 can reuse it, and otherwise the sweep ending
    // flush 6 destroys it.
    uint64_t flush = 0;
};

struct Pool {
    // Entries sit behind pointers, so a MatEntry keeps its address when the vector grows or the
    // entry moves to the set-aside list.
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<SetAside> setAside;
    // Flushes ended so far.
    uint64_t flush = 0;
    bool created = false;
};

Pool& ThePool()
{
    static auto* pool = new Pool();  // never destroyed
    return *pool;
}

[[maybe_unused]] const bool kResetRegistered =
    (Engine::RegisterTestReset("widgets.sdf_text_shared_material", [] { ThePool() = Pool(); }), true);

// The id is readable after the origin was destroyed, as long as it is held.
int32_t OriginId(const Ref<Material>& origin) { return origin.HasReference() ? origin->InstanceID() : 0; }

bool Matches(const Entry& entry, int32_t originId, const TextParams& params)
{
    // The style comparison has a tolerance, so a dilate of 0.300005 finds an entry made with 0.3
    // and shares its material, which keeps the 0.3.
    return entry.originMatId == originId && entry.face == params.face && entry.outline == params.outline &&
           entry.underlay == params.underlay;
}

// Takes an equal set-aside entry out of the list: the entry when it was set
// aside in an earlier flush; one set aside in this flush is destroyed.
std::unique_ptr<Entry> TakeSetAside(Pool& pool, int32_t originId, const TextParams& params)
{
    for (auto it = pool.setAside.begin(); it != pool.setAside.end(); ++it) {
        if (!Matches(*it->entry, originId, params)) continue;
        std::unique_ptr<Entry> entry = std::move(it->entry);
        // Read before the erase, which invalidates the iterator. An entry whose material has been
        // destroyed in the meantime is not reused either.
        const bool reusable = it->flush < pool.flush && entry->material;
        pool.setAside.erase(it);
        if (reusable) return entry;
        SdfTextExtend::SafeDestroy(entry->material);
        return nullptr;
    }
    return nullptr;
}

}  // namespace

Ref<Material> SdfTextSharedMaterial::Add(const Ref<Material>& originMaterial, const TextParams& params)
{
    Pool& pool = ThePool();
    if (!pool.created) {
        pool.entries.reserve(kInitialPoolCapacity);
        pool.created = true;
    }
    // A live match costs one more reference and no new material; each such Add needs its own
    // Remove or Release.
    if (MatEntry* entry = FindMatEntry(originMaterial, params.face, params.outline, params.underlay)) {
        ++entry->refCount;
        return entry->material;
    }
    if (std::unique_ptr<MatEntry> reused = TakeSetAside(pool, OriginId(originMaterial), params)) {
        // A set-aside entry has a count of 0, so it restarts at 1 for this caller. It joins the
        // end of the list, not its former position.
        reused->refCount = 1;
        Ref<Material> material = reused->material;
        pool.entries.push_back(std::move(reused));
        return material;
    }
    auto entry = std::make_unique<MatEntry>();
    entry->originMatId = OriginId(originMaterial);
    entry->face = params.face;
    entry->outline = params.outline;
    entry->underlay = params.underlay;
    entry->refCount = 1;
    entry->material = CreateMaterialInstance(originMaterial, params.face, params.outline, params.underlay);
    // Copied out first, because the move on the next line leaves the local pointer empty.
    Ref<Material> material = entry->material;
    pool.entries.push_back(std::move(entry));
    return material;
}

void SdfTextSharedMaterial::Remove(const Ref<Material>& originMaterial, const TextParams& params)
{
    GiveBack(originMaterial, params, LastReference::Destroy);
}

void SdfTextSharedMaterial::Release(const Ref<Material>& originMaterial, const TextParams& params)
{
    GiveBack(originMaterial, params, LastReference::SetAside);
}

void SdfTextSharedMaterial::GiveBack(const Ref<Material>& originMaterial, const TextParams& params,
                                     LastReference last)
{
    MatEntry* entry = FindMatEntry(originMaterial, params.face, params.outline, params.underlay);
    // An unmatched give-back stops here, before the count could fall below zero or another
    // holder's material be destroyed.
    if (entry == nullptr || entry->refCount <= 0) {
        const std::string name = originMaterial.HasReference() ? originMaterial->Name() : std::string();
        const std::string count = entry != nullptr ? std::to_string(entry->refCount) : std::string("null");
        const std::string face = params.face.ToString();
        const std::string outline = params.outline.ToString();
        const std::string underlay = params.underlay.ToString();
        Engine::Log::Error(Engine::Format("Material Entry unExist: {0}({1}), {2}, {3}, {4}, matEntry: {5}", name,
                                          OriginId(originMaterial), face, outline, underlay, count));
        return;
    }
    if (--entry->refCount > 0) return;
    Pool& pool = ThePool();
    // The lookup returned a bare pointer, while moving and erasing need the slot that owns the
    // entry, so it is found again by address.
    auto held = std::find_if(pool.entries.begin(), pool.entries.end(),
                             [entry](const std::unique_ptr<MatEntry>& e) { return e.get() == entry; });
    if (last == LastReference::SetAside) {
        // Only ownership moves: the slot is left holding null, which the erase below removes, and
        // the material stays alive with the entry.
        pool.setAside.push_back({std::move(*held), pool.flush});
    } else {
        // Has to happen before the erase, which frees the entry and with it the pool's handle to
        // the material.
        SdfTextExtend::SafeDestroy(entry->material);
        entry->material = nullptr;
    }
    pool.entries.erase(held);
}

void SdfTextSharedMaterial::EndFlush()
{
    Pool& pool = ThePool();
    std::erase_if(pool.setAside, [&pool](SetAside& aside) {
        if (aside.flush == pool.flush) return false;  // set aside in this flush: kept through the next
        SdfTextExtend::SafeDestroy(aside.entry->material);
        return true;
    });
    // Advanced after the sweep; doing it earlier would make entries set aside in this flush look
    // old and destroy them at once. The dirty list flushes only when something is queued, so idle
    // frames do not age set-aside entries.
    ++pool.flush;
}

size_t SdfTextSharedMaterial::SetAsideCount() { return ThePool().setAside.size(); }

SdfTextSharedMaterial::MatEntry* SdfTextSharedMaterial::FindMatEntry(const Ref<Material>& originMaterial,
                                                                     const FaceParam& face,
                                                                     const OutlineParam& outline,
                                                                     const UnderlayParam& underlay)
{
    const int32_t originId = OriginId(originMaterial);
    // The true only fills isValid, which the match ignores.
    const TextParams params{face, outline, underlay, true};
    for (const std::unique_ptr<MatEntry>& entry : ThePool().entries) {
        if (Matches(*entry, originId, params)) return entry.get();
    }
    return nullptr;
}

Ref<Material> SdfTextSharedMaterial::CreateMaterialInstance(const Ref<Material>& originMaterial,
                                                            const FaceParam& face, const OutlineParam& outline,
                                                            const UnderlayParam& underlay)
{
    Ref<Material> material = SdfTextExtend::GenerateMaterial(originMaterial);
    const std::string faceText = face.ToString();
    const std::string outlineText = outline.ToString();
    const std::string underlayText = underlay.ToString();
    // The suffix uses the rounded text forms, so the name helps to recognise a material but is not
    // unique to a style.
    material->Name(material->Name() +
                   Engine::Format(" face: {0} outline: {1} underlay: {2}", faceText, outlineText, underlayText));
    SdfTextExtend::SyncMaterial(*material, face, outline, underlay);
    return material;
}

// This is the pool's own vector, not a snapshot: a later Add, Remove or Release can change it and
// invalidate iterators into it.
const std::vector<std::unique_ptr<SdfTextSharedMaterial::MatEntry>>& SdfTextSharedMaterial::Entries()
{
    return ThePool().entries;
}

}  // namespace NativeScripts
