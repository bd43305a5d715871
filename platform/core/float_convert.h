#pragma once
// Floating-point to integer conversions without undefined behaviour.
//
// A plain static_cast of NaN, an infinity or an out-of-range value to an
// integer is undefined in C++. These helpers give every input a defined
// result; pick the one whose out-of-range rule the caller needs:
//
//   FloatToInt32            truncates toward zero; NaN gives 0; an infinity
//                           or a value outside the int32 range gives
//                           INT32_MIN, the value the hardware conversion
//                           yields; callers that index frames or cells
//                           with it rely on exactly this result.
//   FloatToInt32Saturating  truncates toward zero; NaN gives 0; values
//                           beyond the range clamp to INT32_MIN / INT32_MAX.
//   FloatToInt64            truncates toward zero; NaN gives 0; values
//                           beyond the range clamp to INT64_MIN / INT64_MAX.
//
// Each takes float or double; a double is never narrowed to float first.
//
// Thread safety: pure functions.

#include <concepts>
#include <cstdint>
#include <limits>

namespace Engine {

namespace FloatConvertDetail {

// 2^31 and 2^63 are exact in float and double; the integer range is
// [-2^n, 2^n), so the upper bound is exclusive.
template <std::floating_point F>
inline constexpr F kTwoPow31 = static_cast<F>(2147483648.0);
template <std::floating_point F>
inline constexpr F kTwoPow63 = static_cast<F>(9223372036854775808.0);

}  // namespace FloatConvertDetail

template <std::floating_point F>
constexpr int32_t FloatToInt32(F value)
{
    using namespace FloatConvertDetail;
    if (value != value) return 0;  // NaN
    // Values in (-2^31 - 1, -2^31) fall outside the test but would truncate
    // to INT32_MIN anyway, so the result is the same.
    if (value >= -kTwoPow31<F> && value < kTwoPow31<F>) return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

template <std::floating_point F>
constexpr int32_t FloatToInt32Saturating(F value)
{
    using namespace FloatConvertDetail;
    if (value != value) return 0;  // NaN
    if (value >= kTwoPow31<F>) return std::numeric_limits<int32_t>::max();
    if (value <= -kTwoPow31<F>) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

template <std::floating_point F>
constexpr int64_t FloatToInt64(F value)
{
    using namespace FloatConvertDetail;
    if (value != value) return 0;  // NaN
    if (value >= kTwoPow63<F>) return std::numeric_limits<int64_t>::max();
    if (value <= -kTwoPow63<F>) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace Engine
