#pragma once
// An ordered chain of handler stages through which one value passes: each
// stage works on it and hands it to the next. Stage order is the order of
// AddHandler calls; the chain is relinked on every run, so a stage added at
// any time takes part from the next run on. The pipeline owns its stages.
//
// Thread safety: a pipeline and its stages are used by one thread at a
// time; stages are added before traffic starts.

#include <memory>
#include <vector>

#include "network/pipeline/i_pipe.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Orvane::Pipeline {

template <typename T>
class Pipeline {
public:
    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    virtual ~Pipeline() = default;

    // Appends the stage and returns true. The very same stage object added
    // again logs a warning and returns false; two objects of one type are
    // both accepted. A missing stage fails with a null-argument error.
    bool AddHandler(std::shared_ptr<IPipe<T>> handler)
    {
        if (!handler) {
            throw Engine::ArgumentNullException("Value cannot be null.", "handler");
        }
        for (const auto& existing : _handlers) {
            if (existing == handler) {
                Engine::Log::Warning("pipeline 重复添加了 " + handler->TypeName() + " 实例");
                return false;
            }
        }
        _handlers.push_back(std::move(handler));
        return true;
    }

    // Links every stage but the last to its successor (the last stage's
    // `next` is left as it is) and returns the first stage, or none.
    IPipe<T>* LinkHandlers()
    {
        if (_handlers.empty()) {
            return nullptr;
        }
        for (size_t i = 0; i + 1 < _handlers.size(); ++i) {
            _handlers[i]->next(_handlers[i + 1].get());
        }
        return _handlers.front().get();
    }

    // Relinks and runs the chain; with no stages returns the input itself.
    T Execute(T input)
    {
        IPipe<T>* first = LinkHandlers();
        if (first == nullptr) {
            return input;
        }
        return first->Handle(input);
    }

protected:
    std::vector<std::shared_ptr<IPipe<T>>> _handlers;
};

}  // namespace Orvane::Pipeline
