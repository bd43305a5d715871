#include "network/codec/writer.h"

namespace Orvane::Network {

PackageContext& Writer::Execute()
{
    PackageContext& result = PackagePipeline::Execute();
    if (&result != &context) {
        context = result;
    }
    return context;
}

}  // namespace Orvane::Network
