#pragma once
// Bounds: an axis-aligned 3D box given by its centre and its extents (half
// its size per axis), as renderers and rectangle-tree measurements report.
//
// center and extents are the stored values; size, min and max are derived.
// operator== compares centre and extents with Vector3's approximate
// equality. A plain value type.

#include "platform/math/vector3.h"

namespace Engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // A box of this centre and full size.
    constexpr Bounds(const Vector3& center, const Vector3& size)
        : center(center), extents(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    void size(const Vector3& value) { extents = value * 0.5f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void min(const Vector3& value) { SetMinMax(value, max()); }
    void max(const Vector3& value) { SetMinMax(min(), value); }

    // The box from corner min to corner max.
    void SetMinMax(const Vector3& min, const Vector3& max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    // Grows the box just enough to hold point (Vector3 Min/Max rules).
    void Encapsulate(const Vector3& point) {
        SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
    }
    // Grows the box just enough to hold both corners of other.
    void Encapsulate(const Bounds& other) {
        Encapsulate(other.center - other.extents);
        Encapsulate(other.center + other.extents);
    }
    // Inclusive on every face: min <= point <= max per axis.
    bool Contains(const Vector3& point) const {
        Vector3 low = min();
        Vector3 high = max();
        return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y &&
               point.z >= low.z && point.z <= high.z;
    }
};

inline bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}

}  // namespace Engine
