#pragma once
// SetPropertyUtility: the store-only-on-change rule of UI property setters.
// Each helper assigns the new value only when it differs from the current
// one and reports whether it did, so the caller marks its graphic dirty
// only on a real change.
//
//   SetStruct  exact comparison: Equals where the type has it (vectors,
//              colours), else ==; a NaN never equals anything, so setting
//              NaN always assigns;
//   SetClass   engine objects by identity, every none (null or destroyed)
//              counting as the same none;
//   SetColor   the four channels compared exactly.
//
// Stateless; safe on any thread for values that thread owns.

#include "platform/engine/ref.h"
#include "platform/math/color.h"

namespace Engine::UI {

struct SetPropertyUtility {
    template <class T>
    static bool SetStruct(T& current, const T& value)
    {
        if (ExactlyEqual(current, value)) return false;
        current = value;
        return true;
    }

    template <class T>
    static bool SetClass(Ref<T>& current, const Ref<T>& value)
    {
        if (current == value) return false;
        current = value;
        return true;
    }

    static bool SetColor(Color& current, const Color& value) { return SetStruct(current, value); }

private:
    template <class T>
    static bool ExactlyEqual(const T& a, const T& b)
    {
        if constexpr (requires { a.Equals(b); }) {
            return a.Equals(b);
        } else {
            return a == b;
        }
    }
};

}  // namespace Engine::UI
