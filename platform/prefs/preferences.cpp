#include "platform/prefs/preferences.h"

#include <memory>

#include "platform/core/exceptions.h"

namespace Engine::Preferences {

namespace {

std::unique_ptr<PreferenceStore>& Current()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

}  // namespace

void Open(const std::string& path)
{
    // Built before the swap, so a failed open leaves the current store alone.
    auto opened = std::make_unique<PreferenceStore>(path);
    Current() = std::move(opened);
}

void Close()
{
    Current().reset();
}

bool IsOpen()
{
    return Current() != nullptr;
}

PreferenceStore& Store()
{
    if (!Current()) {
        throw InvalidOperationException("The preference store is not open; call Engine::Preferences::Open first.");
    }
    return *Current();
}

}  // namespace Engine::Preferences
