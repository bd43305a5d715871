#pragma once
// IAbortable: something in progress that its owner can abort (the hot-update
// runs an updater keeps). Threading: main thread only.

namespace Zuvo::Runtime {

class IAbortable {
public:
    virtual ~IAbortable() = default;
    virtual void Abort() = 0;
};

}  // namespace Zuvo::Runtime
