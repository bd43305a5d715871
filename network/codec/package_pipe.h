#pragma once
// The base of every frame stage (packer, unpacker, compressor,
// decompressor). A stage's Handle does its own work on the context, then
// ends with PackagePipe::Handle, which passes the context on to `next`.
//
// Stages are objects with identity (pipelines link them by address), so
// they cannot be copied.
//
// Thread safety: a stage serves one pipeline and that pipeline's thread.

#include "network/codec/package_context.h"
#include "network/pipeline/i_pipe.h"

namespace Orvane::Network {

class PackagePipe : public Pipeline::IPipe<PackageContext&> {
public:
    using Pipe = Pipeline::IPipe<PackageContext&>;

    Pipe* next() const override { return next_; }
    void next(Pipe* value) override { next_ = value; }

    // Passes the context to `next` and returns what the rest of the chain
    // returns; without a next stage returns the input. A stage linked to
    // itself logs a warning and returns the input instead of looping.
    PackageContext& Handle(PackageContext& input) override;

    PackagePipe(const PackagePipe&) = delete;
    PackagePipe& operator=(const PackagePipe&) = delete;

protected:
    PackagePipe() = default;

private:
    Pipe* next_ = nullptr;
};

}  // namespace Orvane::Network
