#pragma once
// A pipeline of frame stages with one context, created at construction and
// passed to every run. Writer (send) and Reader (receive) derive from it.
//
// Thread safety: used by one thread at a time (see Writer and Reader).

#include "network/codec/package_context.h"
#include "network/pipeline/pipeline.h"

namespace Orvane::Network {

class PackagePipeline : public ::Orvane::Pipeline::Pipeline<PackageContext&> {
public:
    using Chain = ::Orvane::Pipeline::Pipeline<PackageContext&>;

    PackagePipeline() = default;

    using Chain::Execute;
    // Runs the stages on the context and returns the context that comes out.
    virtual PackageContext& Execute();

protected:
    PackageContext context;
};

}  // namespace Orvane::Network
