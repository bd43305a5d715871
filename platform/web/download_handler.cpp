/*
 * Collects a response body piece by piece in one string, up to a byte cap.
 */
#include "platform/web/download_handler.h"

namespace Engine {

bool DownloadHandlerBuffer::ReceiveData(std::span<const uint8_t> data, std::string& error)
{
    // With a cap of 10 and 8 bytes held, 2 more fit; 3 are refused whole.
    if (static_cast<int64_t>(data.size()) > maxBytes_ - static_cast<int64_t>(text_.size())) {
        error = "the response body exceeds " + std::to_string(maxBytes_) + " bytes";
        return false;
    }
    text_.append(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
}

}  // namespace Engine
