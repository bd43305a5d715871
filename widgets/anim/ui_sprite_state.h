#pragma once
// UISpriteState: the four visual states of an interface element that the
// per-state components switch among. Per-state tables hold one entry per
// state in this order; a value outside 0..3 selects nothing.

#include <cstdint>

enum class UISpriteState : int32_t { Normal = 0, HighLighted = 1, Press = 2, Disable = 3 };

// The table index of a state, or -1 for a value outside 0..3.
constexpr int32_t UISpriteStateIndex(UISpriteState state)
{
    const auto index = static_cast<int32_t>(state);
    return index >= 0 && index <= 3 ? index : -1;
}
