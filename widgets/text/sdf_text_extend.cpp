/*
 * Turns style values into material settings for a distance-field text and defers that work to one
 * pass before the canvases render. A setter stores its value and queues the component;
 * CheckDirties later takes the queue and calls RefreshIfDirty, which styles either a private copy
 * of the origin material or one obtained from the shared pool. The component's dirty flag and the
 * process-wide list move together, so a component is queued once however many values change.
 * Enabling captures the text and its origin material, and disabling puts that material back.
 */
#include "widgets/text/sdf_text_extend.h"

#include <algorithm>
#include <cmath>

#include "platform/core/text_format.h"
#include "platform/engine/application.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/canvas.h"
#include "widgets/text/sdf_text_shared_material.h"

namespace NativeScripts {

using Engine::Color;
using Engine::Material;
using Engine::Ref;

namespace {

// Two decimals are for display and are coarser than equality: dilates of 0.501 and 0.504 both
// print as 0.50, yet differ by 0.003 and compare unequal. Different styles can therefore have the
// same text, so it must not serve as a key.
std::string Fixed(float value) { return Engine::FormatFixed(value, 2); }

}  // namespace

// ---- parameters ----

std::string FaceParam::ToString() const
{
    const std::string colorText = color.ToString();
    const std::string dilateText = Fixed(dilate);
    const std::string softnessText = Fixed(softness);
    return Engine::Format("({0}, {1}, {2})", colorText, dilateText, softnessText);
}

bool operator==(const FaceParam& a, const FaceParam& b)
{
    return a.color == b.color && SdfTextExtend::CompareFloat(a.dilate, b.dilate) &&
           SdfTextExtend::CompareFloat(a.softness, b.softness);
}

std::string OutlineParam::ToString() const
{
    const std::string colorText = color.ToString();
    const std::string thicknessText = Fixed(thickness);
    return Engine::Format("({0}, {1}, {2})", showOutline, colorText, thicknessText);
}

bool operator==(const OutlineParam& a, const OutlineParam& b)
{
    // Colour and thickness count even while the outline is hidden, so two hidden outlines with
    // different thicknesses are unequal and lead to separate pool entries.
    return a.showOutline == b.showOutline && a.color == b.color &&
           SdfTextExtend::CompareFloat(a.thickness, b.thickness);
}

std::string UnderlayParam::ToString() const
{
    const std::string colorText = color.ToString();
    const std::string x = Fixed(offsetX);
    const std::string y = Fixed(offsetY);
    const std::string dilateText = Fixed(dilate);
    const std::string softnessText = Fixed(softness);
    return Engine::Format("({0}, {1}, {2}, {3}, {4}, {5})", underlayType, colorText, x, y, dilateText,
                          softnessText);
}

bool operator==(const UnderlayParam& a, const UnderlayParam& b)
{
    return a.underlayType == b.underlayType && a.color == b.color &&
           SdfTextExtend::CompareFloat(a.offsetX, b.offsetX) && SdfTextExtend::CompareFloat(a.offsetY, b.offsetY) &&
           SdfTextExtend::CompareFloat(a.dilate, b.dilate) && SdfTextExtend::CompareFloat(a.softness, b.softness);
}

std::string TextParams::ToString() const
{
    const std::string faceText = face.ToString();
    const std::string outlineText = outline.ToString();
    const std::string underlayText = underlay.ToString();
    return Engine::Format("(face: {0}, outline: {1}, underlay: {2})", faceText, outlineText, underlayText);
}

// ---- component ----

template <class T>
void SdfTextExtend::Store(T& field, const T& value)
{
    // The comparison is with the stored value, not the last one passed in. Starting from 0, a
    // dilate of 0.000008 is dropped, and a following 0.000016 is stored because it is more than
    // 1e-5 from 0. Small steps therefore add up instead of being lost for good.
    if (field == value) return;
    field = value;
    MarkDirty();
}

void SdfTextExtend::dynamic(bool value) { Store(_dynamic, value); }
void SdfTextExtend::face(const FaceParam& value) { Store(_face, value); }
void SdfTextExtend::outline(const OutlineParam& value) { Store(_outline, value); }
void SdfTextExtend::underlay(const UnderlayParam& value) { Store(_underlay, value); }

// Leaves showOutline and thickness alone, so the colour reaches the material only while the
// outline is shown.
void SdfTextExtend::SetOutlineColor(Engine::Color32 color)
{
    _outline.color = color;
    MarkDirty();
}

void SdfTextExtend::MarkDirty()
{
    // The flag is set only together with registration. Setting it on a disabled component would
    // make the mark in OnEnable return early, and the stored style would never be queued.
    if (_isDirty || !IsActiveAndEnabled()) return;
    _isDirty = true;
    DirtyChecker::RegDirty(*this);
}

void SdfTextExtend::RefreshIfDirty()
{
    if (!_isDirty) return;
    // Cleared before the work, so a mark raised during the refresh queues the component again. It
    // also stays cleared when the text or origin is missing; another mark is needed before the
    // next attempt.
    _isDirty = false;
    if (!_text || !_originMaterial) return;
    if (_dynamic) {
        RefreshDynamic();
    } else {
        RefreshShared();
    }
}

void SdfTextExtend::RefreshDynamic()
{
    // The private copy is kept across style changes and remade when it is gone or the origin's
    // instance id differs from the one it was copied from.
    if (!_dynamicMaterial || _lastDynamicOriginMaterialId != _originMaterial->InstanceID()) {
        _lastDynamicOriginMaterialId = _originMaterial->InstanceID();
        SafeDestroy(_dynamicMaterial);
        _dynamicMaterial = GenerateMaterial(_originMaterial);
        _dynamicMaterial->Name(_originMaterial->Name() + " (Instance)");
    }
    SyncMaterial(*_dynamicMaterial, _face, _outline, _underlay);
    // Setting the same material again would not mark the text's material dirty.
    if (_text->sharedMaterial() == _dynamicMaterial) _text->sharedMaterial(nullptr);
    _text->sharedMaterial(_dynamicMaterial);
}

void SdfTextExtend::RefreshShared()
{
    // The old reference goes back before the new one is taken; a style left
    // by its last holder is kept for a while in case it comes back.
    if (_staticTextParams.isValid) SdfTextSharedMaterial::Release(_originMaterial, _staticTextParams);
    // This snapshot is the key for giving the reference back. The setters may change _face,
    // _outline and _underlay before the next refresh, and a lookup with those newer values would
    // miss the entry held now.
    _staticTextParams.face = _face;
    _staticTextParams.outline = _outline;
    _staticTextParams.underlay = _underlay;
    _staticTextParams.isValid = true;
    _text->sharedMaterial(SdfTextSharedMaterial::Add(_originMaterial, _staticTextParams));
}

Ref<Material> SdfTextExtend::GenerateMaterial(const Ref<Material>& origin)
{
    // The copy takes the origin's keywords along with its properties.
    return Engine::NewObject<Material>(origin);
}

// Also runs on a private material that still carries an earlier style, so switching a feature off
// has to be written out as well as switching it on.
void SdfTextExtend::SyncMaterial(Material& material, const FaceParam& face, const OutlineParam& outline,
                                 const UnderlayParam& underlay)
{
    material.SetColor("_FaceColor", Color(face.color));
    material.SetFloat("_FaceDilate", face.dilate);
    // The face's softness goes into the property named _OutlineSoftness, whether or not an outline
    // is shown.
    material.SetFloat("_OutlineSoftness", face.softness);
    if (outline.showOutline) {
        material.EnableKeyword("OUTLINE_ON");
        material.SetColor("_OutlineColor", Color(outline.color));
        // A NaN thickness draws no outline rather than an undefined one.
        const float width = std::isnan(outline.thickness) ? 0.0f : std::clamp(outline.thickness, 0.0f, 1.0f);
        material.SetFloat("_OutlineWidth", width);
    } else {
        material.DisableKeyword("OUTLINE_ON");
        material.SetFloat("_OutlineWidth", 0.0f);
    }
    // Either keyword may remain from an earlier style, so both are disabled. The underlay
    // properties keep their previous values.
    if (underlay.underlayType == UnderlayType::None) {
        material.DisableKeyword(KEYWORD_UNDERLAY_INNER);
        material.DisableKeyword("UNDERLAY_ON");
        return;
    }
    material.EnableKeyword(underlay.underlayType == UnderlayType::Inner ? KEYWORD_UNDERLAY_INNER : "UNDERLAY_ON");
    material.SetColor("_UnderlayColor", Color(underlay.color));
    material.SetFloat("_UnderlayOffsetX", underlay.offsetX);
    material.SetFloat("_UnderlayOffsetY", underlay.offsetY);
    material.SetFloat("_UnderlayDilate", underlay.dilate);
    material.SetFloat("_UnderlaySoftness", underlay.softness);
}

bool SdfTextExtend::CompareFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // The exact test comes first for equal infinities, whose difference is NaN and would fail the
    // tolerance test. The tolerance is absolute: 0.5 and 0.500005 match, being 0.000005 apart.
    return a == b || std::fabs(a - b) <= 1e-5f;
}

void SdfTextExtend::SafeDestroy(const Ref<Engine::Object>& object)
{
    if (Engine::Application::IsPlaying()) {
        Engine::Destroy(object);
    } else {
        Engine::DestroyImmediate(object);
    }
}

void SdfTextExtend::OnEnable()
{
    _text = GetComponent<Engine::UI::SdfText>();
    // An origin that is already set wins over the text's current material. The mark comes last and
    // only queues the work; no material is made here.
    if (!_originMaterial && _text) _originMaterial = _text->sharedMaterial();
    MarkDirty();
}

void SdfTextExtend::OnDisable()
{
    // Unregistering does not reach the list being flushed, so the cleared flag is what stops a
    // refresh if this component is disabled during a flush.
    _isDirty = false;
    DirtyChecker::UnRegDirty(*this);
    // Needs the origin and the snapshot, so it runs before both are reset below. Clearing the
    // snapshot then keeps the first refresh after re-enabling from giving the same reference back
    // twice.
    if (_staticTextParams.isValid) SdfTextSharedMaterial::Remove(_originMaterial, _staticTextParams);
    if (_text) _text->sharedMaterial(_originMaterial);
    _staticTextParams = TextParams();
    _text = nullptr;
    _originMaterial = nullptr;
}

// The private material outlives disabling, so a component enabled again with the same origin
// reuses it.
void SdfTextExtend::OnDestroy()
{
    SafeDestroy(_dynamicMaterial);
    _dynamicMaterial = nullptr;
}

// ---- dirty list ----

namespace {

constexpr size_t kInitialDirtyCapacity = 16;

struct DirtyState {
    std::vector<Ref<SdfTextExtend>> entries;
    // The list being flushed; kept to reuse its storage.
    std::vector<Ref<SdfTextExtend>> flushing;
    bool created = false;
    bool subscribed = false;
};

DirtyState& Dirty()
{
    static auto* state = new DirtyState();  // never destroyed
    return *state;
}

// The canvas's own reset drops the event's listeners along with this one.
[[maybe_unused]] const bool kDirtyResetRegistered =
    (Engine::RegisterTestReset("widgets.sdf_text_dirty_checker", [] { Dirty() = DirtyState(); }), true);

void Subscribe(bool subscribe)
{
    DirtyState& state = Dirty();
    // Makes repeated calls harmless: the listener is added once and removed once, whatever the
    // order of registrations.
    if (state.subscribed == subscribe) return;
    state.subscribed = subscribe;
    // Made once: copies of a delegate share its target instead of allocating one.
    static const Engine::Delegate<void()> listener(&DirtyChecker::CheckDirties);
    if (subscribe) {
        Engine::UI::Canvas::willRenderCanvases().AddListener(listener);
    } else {
        Engine::UI::Canvas::willRenderCanvases().RemoveListener(listener);
    }
}

}  // namespace

void DirtyChecker::RegDirty(SdfTextExtend& component)
{
    DirtyState& state = Dirty();
    if (!state.created) {
        state.entries.reserve(kInitialDirtyCapacity);
        state.created = true;
    }
    state.entries.emplace_back(&component);
    // Only the step from empty to one entry needs the subscription; later entries find it in
    // place.
    if (state.entries.size() == 1) Subscribe(true);
}

void DirtyChecker::UnRegDirty(SdfTextExtend& component)
{
    DirtyState& state = Dirty();
    if (!state.created) return;
    std::erase_if(state.entries, [&](const Ref<SdfTextExtend>& entry) { return entry.Get() == &component; });
    if (state.entries.empty()) Subscribe(false);
}

void DirtyChecker::CheckDirties()
{
    DirtyState& state = Dirty();
    // Marks made by the refreshes below register for the next frame.
    state.flushing.clear();
    // The swap leaves the emptied vector to collect new marks, so the two buffers alternate. A
    // registration made during the loop grows the other vector and cannot invalidate this
    // iteration.
    state.flushing.swap(state.entries);
    // Must precede the refreshes. A component marked by one of them becomes the first new entry
    // and subscribes again; unsubscribing afterwards would leave it queued with no listener.
    Subscribe(false);
    for (const Ref<SdfTextExtend>& component : state.flushing) {
        if (component && component->IsActiveAndEnabled()) component->RefreshIfDirty();
    }
    state.flushing.clear();
    // Comes after the last refresh, so entries released by this flush still carry the current
    // flush number when the pool sweeps.
    SdfTextSharedMaterial::EndFlush();
}

size_t DirtyChecker::DirtyCount() { return Dirty().entries.size(); }

bool DirtyChecker::Subscribed() { return Dirty().subscribed; }

}  // namespace NativeScripts
