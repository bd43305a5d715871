#include "widgets/text/sdf_text_shared_material.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/test_reset.h"

namespace NativeScripts {

using Engine::Material;
using Engine::Ref;

namespace {

constexpr size_t kInitialPoolCapacity = 32;

struct Pool {
    std::vector<std::unique_ptr<SdfTextSharedMaterial::MatEntry>> entries;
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

}  // namespace

Ref<Material> SdfTextSharedMaterial::Add(const Ref<Material>& originMaterial, const TextParams& params)
{
    Pool& pool = ThePool();
    if (!pool.created) {
        pool.entries.reserve(kInitialPoolCapacity);
        pool.created = true;
    }
    if (MatEntry* entry = FindMatEntry(originMaterial, params.face, params.outline, params.underlay)) {
        ++entry->refCount;
        return entry->material;
    }
    auto entry = std::make_unique<MatEntry>();
    entry->originMatId = OriginId(originMaterial);
    entry->face = params.face;
    entry->outline = params.outline;
    entry->underlay = params.underlay;
    entry->refCount = 1;
    entry->material = CreateMaterialInstance(originMaterial, params.face, params.outline, params.underlay);
    Ref<Material> material = entry->material;
    pool.entries.push_back(std::move(entry));
    return material;
}

void SdfTextSharedMaterial::Remove(const Ref<Material>& originMaterial, const TextParams& params)
{
    MatEntry* entry = FindMatEntry(originMaterial, params.face, params.outline, params.underlay);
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
    SdfTextExtend::SafeDestroy(entry->material);
    entry->material = nullptr;
    std::erase_if(ThePool().entries, [entry](const std::unique_ptr<MatEntry>& held) { return held.get() == entry; });
}

SdfTextSharedMaterial::MatEntry* SdfTextSharedMaterial::FindMatEntry(const Ref<Material>& originMaterial,
                                                                     const FaceParam& face,
                                                                     const OutlineParam& outline,
                                                                     const UnderlayParam& underlay)
{
    const int32_t originId = OriginId(originMaterial);
    for (const std::unique_ptr<MatEntry>& entry : ThePool().entries) {
        if (entry->originMatId == originId && entry->face == face && entry->outline == outline &&
            entry->underlay == underlay) {
            return entry.get();
        }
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
    material->Name(material->Name() +
                   Engine::Format(" face: {0} outline: {1} underlay: {2}", faceText, outlineText, underlayText));
    SdfTextExtend::SyncMaterial(*material, face, outline, underlay);
    return material;
}

const std::vector<std::unique_ptr<SdfTextSharedMaterial::MatEntry>>& SdfTextSharedMaterial::Entries()
{
    return ThePool().entries;
}

}  // namespace NativeScripts
