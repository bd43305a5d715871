#pragma once
// SdfTextSharedMaterial: the process-wide pool of styled distance-field
// materials. One entry per origin material (by engine instance id) and
// style (face, outline, underlay, compared with the parameter equality of
// sdf_text_extend.h), reference-counted: Add takes a reference (making the
// entry and its material "<origin name> face: {0} outline: {1} underlay:
// {2}" on first use), Remove gives one back and destroys the material when
// the last one goes. Lookup is a linear scan in insertion order.
//
// Remove reads only the origin's instance id and name, which stay readable
// after the origin was destroyed, so a reference taken on an origin that
// has since been destroyed is still given back.
//
// Lifetime: entries live from the first Add of a style to the Remove that
// brings their count to 0; the pool lives for the process (a test reset
// empties it). Threading: main thread only, unguarded.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/render/material.h"
#include "widgets/text/sdf_text_extend.h"

namespace NativeScripts {

class SdfTextSharedMaterial {
public:
    class MatEntry {
    public:
        int32_t originMatId = 0;
        FaceParam face;
        OutlineParam outline;
        UnderlayParam underlay;
        int32_t refCount = 0;
        // Owned by the pool.
        Engine::Ref<Engine::Material> material;
    };

    // The styled material for origin and params; takes one reference. The
    // origin must be live when the style has no entry yet.
    static Engine::Ref<Engine::Material> Add(const Engine::Ref<Engine::Material>& originMaterial,
                                             const TextParams& params);
    // Gives one reference back; a reference the pool does not hold is
    // logged at error level and changes nothing.
    static void Remove(const Engine::Ref<Engine::Material>& originMaterial, const TextParams& params);
    // The first entry of origin with an equal style, or nullptr.
    static MatEntry* FindMatEntry(const Engine::Ref<Engine::Material>& originMaterial, const FaceParam& face,
                                  const OutlineParam& outline, const UnderlayParam& underlay);
    // A new styled copy of origin.
    static Engine::Ref<Engine::Material> CreateMaterialInstance(const Engine::Ref<Engine::Material>& originMaterial,
                                                                const FaceParam& face, const OutlineParam& outline,
                                                                const UnderlayParam& underlay);

    // The entries in insertion order, for callers that inspect the pool.
    static const std::vector<std::unique_ptr<MatEntry>>& Entries();
};

}  // namespace NativeScripts
