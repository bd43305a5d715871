#pragma once
// A small absolute-URI parser: scheme, host and port, which is all the
// transports connect with. http and ws default to port 80, https and wss to
// 443. IPv6 literals ("[::1]") are not supported.
//
// FromAddress turns the address text a game passes to Connect into a URI:
//   - no scheme at all (a bare host, or a first part that is a number,
//     "127.0.0.1:9000") is read with "http://" in front;
//   - a scheme with neither host nor port ("name:9000", where the host was
//     taken for a scheme) is read again with "http://" in front;
//   - so a bare host gets port 80.
//
// Immutable value type; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orvane::Network {

class Uri {
public:
    // Throws Engine::ArgumentException when the text is not an absolute URI
    // this parser understands.
    static Uri Parse(std::string_view text);
    // nullopt instead of the error.
    static std::optional<Uri> TryParse(std::string_view text);
    // The address rules above; throws Engine::ArgumentException for an
    // address that gives no URI.
    static Uri FromAddress(std::string_view address);

    // Lower case.
    const std::string& Scheme() const noexcept { return scheme_; }
    // As written; empty for a URI without authority ("mailto:x").
    const std::string& Host() const noexcept { return host_; }
    // The explicit port, else the scheme's default, else -1.
    int32_t Port() const noexcept { return port_; }
    // The text the URI was parsed from (blanks around it removed).
    const std::string& ToString() const noexcept { return text_; }

private:
    Uri() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    int32_t port_ = -1;
};

}  // namespace Orvane::Network
