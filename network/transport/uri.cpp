#include "network/transport/uri.h"

#include <cctype>

#include "platform/core/exceptions.h"

namespace Orvane::Network {
namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsSchemeChar(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'; }

// Unreserved, percent-encoded and sub-delimiter characters of a host name.
bool IsHostChar(char c)
{
    static constexpr std::string_view Others = "-._~%!$&'()*+,;=";
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || Others.find(c) != std::string_view::npos;
}

int32_t DefaultPort(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return -1;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Length of a leading "scheme:" without its colon; 0 when there is none.
size_t SchemeLength(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAsciiAlpha(text[0])) {
        return 0;
    }
    for (size_t i = 1; i < colon; ++i) {
        if (!IsSchemeChar(text[i])) {
            return 0;
        }
    }
    return colon;
}

}  // namespace

std::optional<Uri> Uri::TryParse(std::string_view text)
{
    text = Trim(text);
    const size_t colon = SchemeLength(text);
    if (colon == 0) {
        return std::nullopt;
    }

    Uri uri;
    uri.text_ = std::string(text);
    for (size_t i = 0; i < colon; ++i) {
        uri.scheme_ += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }

    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) {
        // No authority: neither host nor port.
        return uri;
    }
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::optional<std::string_view> port;
    // A host that still holds a colon or a bracket after this split fails the character check
    // below, which is how "[::1]" is refused.
    if (const size_t portColon = authority.rfind(':'); portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    for (char c : host) {
        if (!IsHostChar(c)) {
            return std::nullopt;
        }
    }
    uri.host_ = std::string(host);
    uri.port_ = DefaultPort(uri.scheme_);
    if (port && !port->empty()) {
        if (port->size() > 5) {
            return std::nullopt;
        }
        int32_t value = 0;
        for (char c : *port) {
            if (!IsAsciiDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 65535) {
            return std::nullopt;
        }
        uri.port_ = value;
    }
    return uri;
}

Uri Uri::Parse(std::string_view text)
{
    std::optional<Uri> uri = TryParse(text);
    if (!uri) {
        throw Engine::ArgumentException("The text is not a valid absolute URI.", "text");
    }
    return *std::move(uri);
}

Uri Uri::FromAddress(std::string_view address)
{
    address = Trim(address);
    std::optional<Uri> uri;
    if (SchemeLength(address) == 0) {
        uri = TryParse("http://" + std::string(address));
    } else {
        uri = TryParse(address);
        // "name:9000": the host was taken for a scheme.
        if (uri && uri->host_.empty() && uri->port_ < 0) {
            uri = TryParse("http://" + std::string(address));
        }
    }
    if (!uri) {
        throw Engine::ArgumentException("The address is not a valid host and port.", "address");
    }
    return *std::move(uri);
}

}  // namespace Orvane::Network
