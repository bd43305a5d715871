/*
 * Rolls a number shown in a text from its current value to a target over a run time. The shared
 * template keeps the clocks, the delay and the pause, and its OnUpdate asks the concrete class for
 * the value in between and for its display. Integers and floats differ only in those two steps.
 */
#include "widgets/anim/ui_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/core/text_format.h"
#include "platform/engine/time.h"

namespace {

// The label text of this frame's display; reused so that showing a number
// allocates nothing once it has grown.
std::string& DisplayScratch()
{
    // One buffer serves both number kinds, so its content holds only until the next Show.
    static std::string scratch;
    return scratch;
}

void Show(Engine::UI::SdfText& text, std::string_view shown)
{
    std::string& scratch = DisplayScratch();
    scratch.assign(shown);
    text.text(scratch);
}

}  // namespace

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::SetFormatFunc(FormatFunc formatFunc)
{
    _formatFunc = std::move(formatFunc);
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::SetBaseNumber(Value start, bool isUpdateUi)
{
    _start = start;
    if (isUpdateUi) DisplayNumber();
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::SetNumberAndRuntime(Value end, float runTime)
{
    // Fixes the origin for the whole roll, because _start moves with each frame. A roll begun
    // halfway through another continues from the number reached so far. The delay clock is not
    // reset here; SetNumberDelay does that.
    _orgStart = _start;
    _end = end;
    // A run time that is not finite would never be reached: it finishes at once.
    _runTime = std::isfinite(runTime) ? runTime : 0.0f;
    _costTime = 0.0f;
    _isRunning = true;
    if (!Enabled()) Enabled(true);
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::SetNumberDelay(float delay)
{
    _delayTime = std::isfinite(delay) ? delay : 0.0f;
    _runDelayTime = 0.0f;
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::SetStopState(bool delay)
{
    _isDelay = delay;
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::OnCreate()
{
    _text = GetComponent<Engine::UI::SdfText>();
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::OnUpdate()
{
    if (!_isRunning) {
        Enabled(false);
        return;
    }
    // Returns before either clock moves, so a paused roll later resumes at the same point.
    if (_isDelay) return;
    const float deltaTime = Engine::Time::DeltaTime();
    _runDelayTime += deltaTime;
    if (_delayTime > _runDelayTime) return;
    _costTime += deltaTime;
    // Keeps the elapsed share at 1 or less for a positive run time.
    if (_costTime > _runTime) _costTime = _runTime;
    _start = Interpolate();
    if (_costTime >= _runTime) {
        OnFinish();
    } else {
        DisplayNumber();
    }
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::OnFinish()
{
    // Sets the exact target over the interpolated value, which is NaN for a float roll with a run
    // time of 0.
    _start = _end;
    DisplayNumber();
    Stop();
}

template <class Value, class FormatFunc>
void RollingNumber<Value, FormatFunc>::Stop()
{
    _isRunning = false;
    Enabled(false);
}

// The member bodies are defined in this file, so other files can link only against the kinds
// instantiated here.
template class RollingNumber<int64_t, std::function<std::string(const boost::multiprecision::cpp_int&)>>;
template class RollingNumber<float, std::function<std::string(float)>>;

int64_t UINumber::Interpolate() const
{
    // The difference in 128 bits (no overflow at the int64 extremes), then
    // the product in float as the roll is defined.
    const __int128 difference = static_cast<__int128>(_end) - static_cast<__int128>(_orgStart);
    // Truncation goes towards the origin in both directions: a quarter of the way from 0 to 10
    // gives 2.5, so 2 is shown, and from 10 to 0 it gives -2.5, so 8.
    const float step = std::trunc(_costTime * static_cast<float>(difference) / _runTime);
    if (std::isnan(step)) return _orgStart;
    // |step| is at most about |difference| < 2^65 once finite; saturating
    // at 2^70 keeps the conversion defined for an infinite product.
    constexpr float kLimit = 1180591620717411303424.0f;  // 2^70
    const __int128 delta = step >= kLimit    ? static_cast<__int128>(1) << 70
                           : step <= -kLimit ? -(static_cast<__int128>(1) << 70)
                                             : static_cast<__int128>(step);
    __int128 value = static_cast<__int128>(_orgStart) + delta;
    const __int128 low = std::min<__int128>(_orgStart, _end);
    const __int128 high = std::max<__int128>(_orgStart, _end);
    // The float product can pass the target: a difference of 16777219 becomes 16777220 as a float.
    // The clamp holds the value between both ends, which also makes the cast to 64 bits fit.
    value = std::clamp(value, low, high);
    return static_cast<int64_t>(value);
}

void UINumber::DisplayNumber()
{
    if (!_text) return;
    if (_formatFunc) {
        Show(*_text, _formatFunc(boost::multiprecision::cpp_int(_start)));
        return;
    }
    // The longest int64 text has 20 characters with its sign, so the conversion cannot run out of
    // room. No terminator is written, hence the explicit length below.
    char digits[24];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), _start);
    Show(*_text, std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
}

float UIFloatNumber::Interpolate() const
{
    return _orgStart + (_end - _orgStart) * _costTime / _runTime;
}

void UIFloatNumber::DisplayNumber()
{
    if (!_text) return;
    if (_formatFunc) {
        Show(*_text, _formatFunc(_start));
        return;
    }
    // Rounds to two decimals, in double to limit the error. Ties follow the rounding mode, by
    // default to even: 0.125 becomes 12.5, then 12, then 0.12.
    const double rounded = std::nearbyint(static_cast<double>(_start) * 100.0) / 100.0;
    Show(*_text, Engine::FormatDouble(rounded));
}
