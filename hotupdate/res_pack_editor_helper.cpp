/*
 * Refuses asset collection in the app: the package name is ignored and the call throws, so no
 * caller gets a list.
 */
#include "hotupdate/res_pack_editor_helper.h"

#include "platform/core/exceptions.h"

namespace Zuvo::Runtime {

std::vector<Engine::Ref<Engine::Object>> ResPackEditorHelper::GetCollectAsset(const std::string& /*packageName*/)
{
    throw Engine::InvalidOperationException(std::string(kEditorOnlyMessage));
}

}  // namespace Zuvo::Runtime
