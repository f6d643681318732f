#include "platform/resolver.h"

#include <arpa/inet.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/exceptions.h"

namespace plat {

std::uint32_t resolveIPv4(const std::string& text) {
    in_addr direct{};
    if (text.find('\0') == std::string::npos && ::inet_pton(AF_INET, text.c_str(), &direct) == 1) {
        return ntohl(direct.s_addr);
    }
    int rc = EAI_NONAME;
    addrinfo* found = nullptr;
    // A text with a zero byte names nothing: do not let the C string cut it short.
    if (!text.empty() && text.find('\0') == std::string::npos) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        rc = ::getaddrinfo(text.c_str(), nullptr, &hints, &found);
    }
    if (rc != 0 || found == nullptr) {
        const std::string reason = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        throw ESocketException("Cannot resolve host '" + text + "': " + reason);
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const std::uint32_t result = ntohl(address->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return result;
}

std::uint32_t localHostAddress() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        throw ESocketException(std::string("Cannot read the host name: ") + std::strerror(errno));
    }
    return resolveIPv4(name);
}

std::string ipToText(std::uint32_t ipv4HostOrder) {
    // Once for every datagram received: no formatted output.
    char text[16];
    char* out = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned b = (ipv4HostOrder >> shift) & 0xFFu;
        if (b >= 100) *out++ = static_cast<char>('0' + b / 100);
        if (b >= 10) *out++ = static_cast<char>('0' + b / 10 % 10);
        *out++ = static_cast<char>('0' + b % 10);
        if (shift > 0) *out++ = '.';
    }
    return std::string(text, out);
}

std::string socketErrorText(int code) { return std::strerror(code); }

}  // namespace plat
