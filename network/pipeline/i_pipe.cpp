#include "network/pipeline/i_pipe.h"

#include "platform/core/exception_text.h"

namespace Orvane::Pipeline {

std::string SimpleTypeName(const std::type_info& type)
{
    const std::string name = Engine::DemangledName(type);
    // Drop every enclosing scope of the class itself, but not the scopes
    // inside its template arguments: the last "::" outside angle brackets.
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') {
            ++depth;
        } else if (name[i] == '>') {
            --depth;
        } else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') {
            start = i + 2;
        }
    }
    return name.substr(start);
}

}  // namespace Orvane::Pipeline
