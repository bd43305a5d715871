/*
 * Shows a fraction as bar fill and as a whole percent; IsShow toggles only the Info group, so the
 * fields can be set while it is hidden.
 */
#include "launcher/progress_bar_view.h"

#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

namespace NativeScripts {

int32_t ProgressBarView::WholePercent(float fraction)
{
    const float percent = fraction * 100.0f;
    // Tested after the multiplication, so a finite fraction such as 1e37, whose product overflows
    // to infinity, also gives 0.
    if (!std::isfinite(percent)) return 0;
    // 2^31 as a float: the first value above the int32 range.
    constexpr float kLimit = 2147483648.0f;
    // The range checks must precede the cast, which is undefined for values outside int32.
    if (percent >= kLimit) return std::numeric_limits<int32_t>::max();
    if (percent <= -kLimit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(percent);
}

void ProgressBarView::OnCreate()
{
    IsShow(false);
}

void ProgressBarView::IsShow(bool isShow)
{
    if (Info) Info->SetActive(isShow);
}

void ProgressBarView::SetProgress(float percent)
{
    curProgress_ = percent;
    if (Bar) Bar->fillAmount(percent);
    if (ProgressText) ProgressText->text(fmt::format("{0}%", WholePercent(curProgress_)));
}

void ProgressBarView::SetTips(std::string_view tips)
{
    if (Tips) Tips->text(std::string(tips));
}

}  // namespace NativeScripts
