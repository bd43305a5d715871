#pragma once
// One stage of a handler pipeline: does its work on the value and hands it
// to the next stage. Pipeline<T> links the stages it holds on every run;
// `next` is a non-owning link (the pipeline owns its stages).
//
// A stage serves one pipeline: sharing a stage between two pipelines links
// it into both chains, which can loop without end. Library code never does.
//
// Thread safety: a stage is used by the one thread that runs its pipeline.

#include <string>
#include <typeinfo>

namespace Orvane::Pipeline {

// The class name without namespaces ("Unpacker"), from run-time type info.
std::string SimpleTypeName(const std::type_info& type);

template <typename T>
class IPipe {
public:
    virtual ~IPipe() = default;

    virtual IPipe* next() const = 0;
    virtual void next(IPipe* value) = 0;
    // Works on the input and returns the result of the rest of the chain.
    virtual T Handle(T input) = 0;
    // The name the pipeline's warnings give the stage: its simple class name.
    virtual std::string TypeName() const { return SimpleTypeName(typeid(*this)); }
};

}  // namespace Orvane::Pipeline
