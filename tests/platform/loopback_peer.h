#pragma once
// The far end of a loopback TCP connection, driven by the test with plain blocking calls.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

inline sockaddr_in loopbackAddress(std::uint32_t ipv4HostOrder, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ipv4HostOrder);
    address.sin_port = htons(port);
    return address;
}

// A listening socket on 127.0.0.1 and any free port.
class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopbackAddress(0x7F000001, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0) {
            throw std::runtime_error("listener");
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
    }
    ~LoopbackListener() {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::string portText() const { return std::to_string(port_); }

    // Takes the connection that the kernel has already completed.
    int accept() {
        peer_ = ::accept(fd_, nullptr, nullptr);
        if (peer_ < 0) throw std::runtime_error("accept");
        return peer_;
    }
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(peer_, bytes.data(), bytes.size());
            if (n <= 0) throw std::runtime_error("write");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // What has arrived so far, without waiting.
    std::string readAvailable() {
        std::string got;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) atEnd_ = true;
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // The other side has shut the connection (seen by readAvailable()).
    bool atEnd() const { return atEnd_; }
    void closePeer() {
        ::close(peer_);
        peer_ = -1;
    }
    // Ends the connection with a reset rather than a clean close.
    void resetPeer() {
        const linger option{1, 0};
        ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        closePeer();
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    std::uint16_t port_ = 0;
    bool atEnd_ = false;
};

// A loopback port with nothing listening on it.
inline std::string closedPortText() {
    LoopbackListener gone;
    return gone.portText();
}
