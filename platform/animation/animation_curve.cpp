/*
 * Samples a float from sorted keys. The constructor, keys(...), AddKey and a reading Serialize
 * pass keys through IsGoodKey and leave keys_ ordered by time. Evaluate relies on that order: it
 * binary searches for the two neighbours of a time and gives them to Segment, which checks neither
 * order nor finiteness again.
 */
#include "platform/animation/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Engine {

namespace {

// A NaN time would break the ordering that the sorts and searches need. Infinite tangents pass
// because Segment reads them as steps.
bool IsGoodKey(const Keyframe& key)
{
    return std::isfinite(key.time) && std::isfinite(key.value) && !std::isnan(key.inTangent) &&
           !std::isnan(key.outTangent);
}

void WarnBadKey(const Keyframe& key)
{
    Log::Warning(fmt::format("AnimationCurve: key (time {}, value {}, tangents {} and {}) refused: times and values "
                             "must be finite, tangents must not be NaN",
                             key.time, key.value, key.inTangent, key.outTangent));
}

bool EarlierTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// Cubic Hermite between `from` and `to` at `time`, from.time <= time < to.time.
float Segment(const Keyframe& from, const Keyframe& to, float time)
{
    // Has to precede the arithmetic: at s = 0 the tangent weight h10 is 0, and 0 times infinity
    // would give NaN.
    if (std::isinf(from.outTangent) || std::isinf(to.inTangent)) return from.value;
    const float span = to.time - from.time;
    const float s = (time - from.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so span rescales them to the 0..1 range of s. From (0,
    // 0) to (2, 4) with both slopes 2, time 1 gives s = 0.5 and 0 + 0.5 + 2 - 0.5 = 2.
    return h00 * from.value + h10 * span * from.outTangent + h01 * to.value + h11 * span * to.inTangent;
}

}  // namespace

namespace {

// Stored forms have no infinity (JSON), so a stepped tangent is stored as
// its sign in "<name>Infinite" (1 or -1) instead of its value.
void TangentField(Archive& archive, std::string_view name, std::string_view infiniteName, float& tangent)
{
    int32_t infinite = std::isinf(tangent) ? (tangent > 0.0f ? 1 : -1) : 0;
    if (archive.IsReading() || infinite == 0) Field(archive, name, tangent);
    Field(archive, infiniteName, infinite);
    if (archive.IsReading() && infinite != 0) tangent = infinite > 0 ? INFINITY : -INFINITY;
}

}  // namespace

void Keyframe::Serialize(Archive& archive)
{
    Field(archive, "time", time);
    Field(archive, "value", value);
    TangentField(archive, "inTangent", "inTangentInfinite", inTangent);
    TangentField(archive, "outTangent", "outTangentInfinite", outTangent);
}

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) { this->keys(std::vector<Keyframe>(keys)); }

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Equal times would divide by zero below; valueEnd is dropped here.
    if (timeStart == timeEnd) return AnimationCurve{Keyframe(timeStart, valueStart)};
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve{Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)};
}

float AnimationCurve::Evaluate(float time) const
{
    if (keys_.empty()) return 0.0f;
    // NaN is tested by name because it fails both range comparisons, and the search would then
    // return end().
    if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The first key after `time`; one exists and it is not the first key.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe(time, 0.0f), EarlierTime);
    // With key times 0, 1, 1, 2 and time 1, `next` is the key at 2, so the segment starts at the
    // second key at 1.
    return Segment(*(next - 1), *next, time);
}

void AnimationCurve::keys(std::vector<Keyframe> keys)
{
    // Stable, so that good keys sharing a time reach the sort in the given order.
    const auto bad = std::stable_partition(keys.begin(), keys.end(), IsGoodKey);
    std::for_each(bad, keys.end(), WarnBadKey);
    keys.erase(bad, keys.end());
    std::stable_sort(keys.begin(), keys.end(), EarlierTime);
    keys_ = std::move(keys);
}

int32_t AnimationCurve::AddKey(const Keyframe& key)
{
    if (!IsGoodKey(key)) {
        WarnBadKey(key);
        return -1;
    }
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierTime);
    // lower_bound stops at the first key not earlier than the new one, so one look finds a
    // duplicate. With times 0 and 2, adding 1 returns index 1 and adding 2 returns -1.
    if (at != keys_.end() && at->time == key.time) return -1;
    const auto inserted = keys_.insert(at, key);
    return static_cast<int32_t>(inserted - keys_.begin());
}

void AnimationCurve::RemoveKey(int32_t index)
{
    if (index < 0 || index >= length()) {
        throw ArgumentOutOfRangeException(fmt::format("key index {} is outside the curve's {} keys", index, length()),
                                          "index");
    }
    keys_.erase(keys_.begin() + index);
}

void AnimationCurve::Serialize(Archive& archive)
{
    Field(archive, "m_Curve", keys_);
    // The archive fills keys_ directly, so the list goes through the filter and sort before
    // Evaluate can use it.
    if (archive.IsReading()) keys(std::move(keys_));
}

}  // namespace Engine
