#pragma once
// AnimationCurve: a float over time, given by keys (time, value, in and out
// tangents) and evaluated as a cubic Hermite spline between neighbouring
// keys. Outside the keys it holds the first or last key's value; an empty
// curve gives 0 and a curve with one key gives that key's value everywhere.
//
// Keys are kept sorted by time. Bad keys never enter a curve: a key whose
// time or value is NaN or infinite, or whose tangent is NaN, is refused with
// a warning (AddKey answers -1; keys(...) and a read archive drop it). An
// infinite tangent is allowed and means a step: the segment it touches holds
// its left key's value up to the right key. Evaluating at a NaN time gives
// the first key's value.
//
// A plain value type (copies are independent); serialized through the
// archive as "m_Curve", an array of keys ("time", "value", "inTangent",
// "outTangent"; an infinite tangent is stored as its sign in
// "inTangentInfinite" / "outTangentInfinite", since JSON has no infinity). Evaluate is safe from any thread
// while no thread changes the curve.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/resources/archive.h"

namespace Engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key (value per second)
    float outTangent = 0.0f;  // slope leaving the key

    constexpr Keyframe() = default;
    constexpr Keyframe(float time, float value) : time(time), value(value) {}
    constexpr Keyframe(float time, float value, float inTangent, float outTangent)
        : time(time), value(value), inTangent(inTangent), outTangent(outTangent)
    {
    }

    bool operator==(const Keyframe&) const = default;

    void Serialize(Archive& archive);
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Sorts the keys by time (stable) and drops bad ones, as keys(...) does.
    AnimationCurve(std::initializer_list<Keyframe> keys);

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd);
    // one key when the times are equal.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    // Replaces every key. Keys sharing a time are kept in the given order (a
    // jump at that time: the later key's value holds from there on).
    void keys(std::vector<Keyframe> keys);
    int32_t length() const { return static_cast<int32_t>(keys_.size()); }
    const Keyframe& operator[](int32_t index) const { return keys_.at(static_cast<size_t>(index)); }

    // Inserts a key at its place by time and returns its index; -1 (and
    // nothing changes) when the key is bad or a key already has that time.
    int32_t AddKey(const Keyframe& key);
    int32_t AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Throws ArgumentOutOfRangeException for an index outside the keys.
    void RemoveKey(int32_t index);

    bool operator==(const AnimationCurve&) const = default;

    // Reading drops bad keys (with a warning) and sorts the rest.
    void Serialize(Archive& archive);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace Engine
