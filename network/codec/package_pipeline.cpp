/*
 * Runs the chain on the pipeline's own context, whose pointers persist between runs.
 */
#include "network/codec/package_pipeline.h"

namespace Orvane::Network {

PackageContext& PackagePipeline::Execute()
{
    return Chain::Execute(context);
}

}  // namespace Orvane::Network
