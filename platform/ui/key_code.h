#pragma once
// KeyCode: the keys and mouse buttons the input query service answers for,
// with the names GetKey("...") accepts. Values are stored by value in data:
// printable keys use their ASCII code (letters lower case), the others
// fixed numbers above 255. Mouse buttons are keys too (Mouse0 is the left
// button), so a held mouse button also counts for anyKey.
//
// Threading: plain values and pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};

// The key of a name: "a".."z", "0".."9", "space", "return", "escape",
// "backspace", "tab", "delete", "up", "down", "left", "right", "f1".."f12",
// "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
// "right alt", "mouse 0".."mouse 6". Exact, lower case; none otherwise.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

// Mouse button 0..6 as a key; none for other numbers.
std::optional<KeyCode> MouseButtonKey(int32_t button);

}  // namespace Engine
