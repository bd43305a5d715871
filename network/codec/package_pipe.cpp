/*
 * Forwards the context by a nested call, so the result of the last stage returns through the
 * stages before it.
 */
#include "network/codec/package_pipe.h"

#include "platform/core/log.h"

namespace Orvane::Network {

PackageContext& PackagePipe::Handle(PackageContext& input)
{
    if (next_ == this) {
        Engine::Log::Warning(TypeName() + " 的下一个管道还是自身实例，会陷入死循环，因此在此中止");
        return input;
    }
    if (next_ == nullptr) {
        return input;
    }
    return next_->Handle(input);
}

}  // namespace Orvane::Network
