#pragma once
// ResPackEditorHelper: collects a package's assets at edit time. The app has
// no editor, so every call raises. Threading: main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace Zuvo::Runtime {

// The error text of edit-time-only operations reached in the app.
inline constexpr std::string_view kEditorOnlyMessage = "Only support in Quarn editor !";

class ResPackEditorHelper {
public:
    // Always throws Engine::InvalidOperationException(kEditorOnlyMessage).
    static std::vector<Engine::Ref<Engine::Object>> GetCollectAsset(const std::string& packageName);
};

}  // namespace Zuvo::Runtime
