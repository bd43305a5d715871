#pragma once
// How a web request or transfer ended. The names appear in log lines
// (EnumName), so they are stable.
//
//   InProgress           not finished yet (or never sent)
//   Success              a response arrived whole, with a status below 400
//   ConnectionError      no usable response: the host was unreachable, the
//                        time-out ran out, the certificate was rejected, the
//                        connection broke mid-body, the URL or its scheme was
//                        refused, or the request was disposed in flight
//   ProtocolError        the server answered with an HTTP error status (>= 400)
//   DataProcessingError  the download handler refused the body (too large,
//                        not writable) or it could not be decoded

#include <cstdint>

#include "platform/core/enum_name.h"

namespace Engine {

enum class WebRequestResult : int32_t {
    InProgress = 0,
    Success = 1,
    ConnectionError = 2,
    ProtocolError = 3,
    DataProcessingError = 4,
};

}  // namespace Engine

ENGINE_ENUM_NAMES(Engine::WebRequestResult,
                  {Engine::WebRequestResult::InProgress, "InProgress"},
                  {Engine::WebRequestResult::Success, "Success"},
                  {Engine::WebRequestResult::ConnectionError, "ConnectionError"},
                  {Engine::WebRequestResult::ProtocolError, "ProtocolError"},
                  {Engine::WebRequestResult::DataProcessingError, "DataProcessingError"})
