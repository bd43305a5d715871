#include "widgets/anim/ui_progress_animation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/core/delegate.h"
#include "platform/core/number_parse.h"

namespace {

int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

template <class ImageType>
void ProgressAnimation<ImageType>::SetBaseNumber(float start, bool isUpdateUi)
{
    _times = 0;
    _start = std::min(start, 1.0f);
    if (isUpdateUi) SetFill(_start);
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetProgressBar(float end, int32_t times, bool isDir, bool isDisableDir)
{
    // A target the fill can never pass (NaN, or far below the empty bar)
    // would keep the bar running: it counts as the empty bar.
    if (!(end >= 0.0f)) end = 0.0f;
    if (!isDir && _times <= 0 && (_start > end || (_isRunning && _end > end))) _times = SaturatingAdd(_times, 1);
    _end = std::min(end, 1.0f);
    _isDirect = false;
    if (isDir && !isDisableDir && _start > _end) {
        _speed = -std::fabs(_speed);
        _isDirect = true;
    } else {
        _speed = std::fabs(_speed);
    }
    if (times > 0) _times = SaturatingAdd(_times, times);
    Run();
}

template <class ImageType>
void ProgressAnimation<ImageType>::AddProgressBarTimes(int32_t times)
{
    _times = SaturatingAdd(_times, times);
    Run();
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetProgressBarTimes(int32_t times)
{
    _times = times;
    Run();
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetSpeed(float speed)
{
    _speed = speed > 0.0f ? speed : MINSPEED;
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetTextTrans(const Engine::Ref<Engine::UI::Text>& text)
{
    _textLevel = text;
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetUpdateCallback(std::function<void(float)> updateCallback)
{
    _updateCallback = std::move(updateCallback);
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetEndCallback(std::function<void()> endCallback)
{
    _endCallback = std::move(endCallback);
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetFilledCallback(std::function<void()> filledCallback)
{
    _filledCallback = std::move(filledCallback);
}

template <class ImageType>
void ProgressAnimation<ImageType>::Stop()
{
    _isRunning = false;
    Enabled(false);
}

template <class ImageType>
void ProgressAnimation<ImageType>::OnCreate()
{
    _image = GetComponent<ImageType>();
}

template <class ImageType>
void ProgressAnimation<ImageType>::OnUpdate()
{
    if (!_isRunning) {
        Enabled(false);
        return;
    }
    _start += _speed;
    if (_times >= 1) {
        if (_start >= 1.0f) {
            _times -= 1;
            _start = 0.0f;
            CountLevel();
            Engine::InvokeIfSet(_filledCallback);
        }
        SetFill(_start);
    } else if ((_start >= _end && !_isDirect) || (_start <= _end && _isDirect)) {
        OnFinish();
    } else {
        SetFill(_start);
    }
    Engine::InvokeIfSet(_updateCallback, Fill());
}

template <class ImageType>
void ProgressAnimation<ImageType>::OnDestroy()
{
    _updateCallback = nullptr;
    _endCallback = nullptr;
    _filledCallback = nullptr;
    Engine::Component::OnDestroy();
}

template <class ImageType>
void ProgressAnimation<ImageType>::OnFinish()
{
    _start = _end;
    SetFill(_end);
    Stop();
    Engine::InvokeIfSet(_endCallback);
}

template <class ImageType>
void ProgressAnimation<ImageType>::Run()
{
    _isRunning = true;
    if (!Enabled()) Enabled(true);
}

template <class ImageType>
void ProgressAnimation<ImageType>::SetFill(float fill)
{
    if (_image) _image->fillAmount(fill);
}

template <class ImageType>
float ProgressAnimation<ImageType>::Fill() const
{
    if (_image) return _image->fillAmount();
    // What an image would hold: 0..1, NaN as 0.
    return _start >= 0.0f ? std::min(_start, 1.0f) : 0.0f;
}

template <class ImageType>
void ProgressAnimation<ImageType>::CountLevel()
{
    if (!_textLevel) return;
    const std::optional<int32_t> level = Engine::ParseInt32(_textLevel->text());
    if (!level) return;
    // Wraps at the 32-bit limit rather than overflowing.
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(*level) + 1u);
    _textLevel->text(std::to_string(next));
}

template class ProgressAnimation<Engine::UI::Image>;
template class ProgressAnimation<ImageEx>;
