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
// A style whose last holder restyles away (Release, from a refresh) is not
// destroyed at once: its entry is set aside with its material until the
// end of the next flush of the dirty list, and an Add of an equal style in
// a later flush takes it back without making a material. So texts that
// switch steadily between a few known styles allocate nothing once each
// style was made. An Add in the same flush that set the entry aside makes
// a fresh entry and destroys the set-aside one (the only holder refreshed
// with an unchanged style gets a new material, as with Remove). Set-aside
// entries are not in Entries() and hold no reference.
//
// Lifetime: entries live from the first Add of a style to the Remove that
// brings their count to 0 (or, after a Release, to the end of the next
// flush); the pool lives for the process (a test reset empties it).
// Threading: main thread only, unguarded.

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
    // Remove for a holder that takes another style now: the last reference
    // sets the entry aside for reuse (see the header comment).
    static void Release(const Engine::Ref<Engine::Material>& originMaterial, const TextParams& params);
    // Called by the dirty list at the end of each flush: destroys the
    // entries set aside before that flush and not taken back in it.
    static void EndFlush();
    // The first entry of origin with an equal style, or nullptr.
    static MatEntry* FindMatEntry(const Engine::Ref<Engine::Material>& originMaterial, const FaceParam& face,
                                  const OutlineParam& outline, const UnderlayParam& underlay);
    // A new styled copy of origin.
    static Engine::Ref<Engine::Material> CreateMaterialInstance(const Engine::Ref<Engine::Material>& originMaterial,
                                                                const FaceParam& face, const OutlineParam& outline,
                                                                const UnderlayParam& underlay);

    // The entries in insertion order, for callers that inspect the pool.
    static const std::vector<std::unique_ptr<MatEntry>>& Entries();
    // How many released entries are set aside now.
    static size_t SetAsideCount();

private:
    enum class LastReference { Destroy, SetAside };
    static void GiveBack(const Engine::Ref<Engine::Material>& originMaterial, const TextParams& params,
                         LastReference last);
};

}  // namespace NativeScripts
