#pragma once
// Mathf: the engine's single-precision scalar helpers and constants.
//
// Every function computes in float with float constants so that results are
// the same on every build (the project compiles with -ffp-contract=off).
// Comparison-based helpers keep the engine's exact expressions, which fixes
// how they treat NaN; each one says so. Stateless; safe from any thread.

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/float_convert.h"

namespace Engine::Mathf {

inline constexpr float PI = 3.14159274f;
// Degrees to radians and back; the engine uses these rounded float factors.
inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;
// Smallest positive (subnormal) float, 1.401298e-45f.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float MaxValue = std::numeric_limits<float>::max();
inline constexpr float MinValue = std::numeric_limits<float>::lowest();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

inline float Sin(float radians) { return std::sin(radians); }
inline float Cos(float radians) { return std::cos(radians); }
inline float Tan(float radians) { return std::tan(radians); }
inline float Asin(float value) { return std::asin(value); }
inline float Acos(float value) { return std::acos(value); }
inline float Atan(float value) { return std::atan(value); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Sqrt(float value) { return std::sqrt(value); }
inline float Pow(float base, float exponent) { return std::pow(base, exponent); }
inline float Fmod(float value, float divisor) { return std::fmod(value, divisor); }
inline float Abs(float value) { return std::fabs(value); }
inline float Floor(float value) { return std::floor(value); }
inline float Ceil(float value) { return std::ceil(value); }
// Nearest integer, halves to even (the engine's rounding), not std::round.
inline float Round(float value) { return std::nearbyint(value); }

// To int32 through the engine's unchecked cast (platform/core/float_convert.h):
// NaN gives 0 and anything outside the int32 range gives INT32_MIN.
inline int32_t FloorToInt(float value) { return FloatToInt32(std::floor(value)); }
inline int32_t CeilToInt(float value) { return FloatToInt32(std::ceil(value)); }
inline int32_t RoundToInt(float value) { return FloatToInt32(std::nearbyint(value)); }

// 1 for zero and positive values, -1 otherwise (NaN gives -1).
inline float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

// Min is "a < b ? a : b" and Max "a > b ? a : b": when either argument is
// NaN the comparison fails and the second argument is returned, so
// Min(NaN, 1) == 1 while Min(1, NaN) is NaN.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// NaN passes through unchanged (neither comparison holds).
inline float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}
inline int32_t Clamp(int32_t value, int32_t min, int32_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}
inline float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

// a + (b - a) * t, with t clamped to 0..1.
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

// Where value lies between a and b, clamped to 0..1; 0 when a == b.
inline float InverseLerp(float a, float b, float value) {
    if (a != b) return Clamp01((value - a) / (b - a));
    return 0.0f;
}

// Equal within a relative 1e-6, or within 8 * Epsilon near zero.
inline bool Approximately(float a, float b) {
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

// t wrapped into 0..length.
inline float Repeat(float t, float length) {
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}

// t bounced back and forth between 0 and length.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}

// Steps current towards target by at most maxDelta, landing on target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

}  // namespace Engine::Mathf
