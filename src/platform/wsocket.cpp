#include "platform/wsocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/exceptions.h"
#include "platform/resolver.h"

namespace {

constexpr std::size_t ReadChunk = 16 * 1024;

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

[[noreturn]] void throwSocketError(const char* operation, int code) {
    throw ESocketException(std::string(operation) + ": " + plat::socketErrorText(code) + " (error " +
                           std::to_string(code) + ")");
}

std::uint16_t portNumber(const std::string& text, const char* proto) {
    const bool digits = !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        const unsigned long value = std::stoul(text);
        if (value <= 65535) return static_cast<std::uint16_t>(value);
    } else if (!text.empty() && text.find('\0') == std::string::npos) {
        if (const servent* service = ::getservbyname(text.c_str(), proto)) {
            return ntohs(static_cast<std::uint16_t>(service->s_port));
        }
    }
    throw ESocketException("Invalid port '" + text + "'");
}

sockaddr_in socketAddress(std::uint32_t ipv4HostOrder, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ipv4HostOrder);
    address.sin_port = htons(port);
    return address;
}

// Errors of a connect that are the attempt's outcome, not a failure to start it.
bool isConnectOutcome(int code) {
    return code == ECONNREFUSED || code == ENETUNREACH || code == EHOSTUNREACH || code == ETIMEDOUT;
}

std::uint16_t eventCode(int error) { return static_cast<std::uint16_t>(error); }

}  // namespace

TWSocket::TWSocket() : TWSocket(EventLoop::current()) {}

TWSocket::TWSocket(EventLoop& loop) : loop_(loop) {}

TWSocket::~TWSocket() {
    *alive_ = false;
    releaseDescriptor(false);
}

std::uint16_t TWSocket::boundPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

void TWSocket::connect() {
    if (state_ != State::Closed) {
        throw ESocketException("connect: the socket is already in use");
    }
    const std::string proto = lowerAscii(proto_);
    if (proto == "udp") {
        openUdp();
    } else if (proto == "tcp") {
        startTcp();
    } else {
        throw ESocketException("Unknown protocol '" + proto_ + "'");
    }
}

void TWSocket::openUdp() {
    const std::uint32_t localIp = plat::resolveIPv4(localAddr_);
    const std::uint16_t localPort = portNumber(localPort_, "udp");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = errno;
        throwSocketError("socket", lastError_);
    }
    const sockaddr_in local = socketAddress(localIp, localPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        lastError_ = errno;
        ::close(fd);
        throwSocketError("bind", lastError_);
    }
    adopt(fd, true, State::Bound);
}

void TWSocket::startTcp() {
    const std::uint32_t remoteIp = plat::resolveIPv4(addr_);
    const std::uint16_t remotePort = portNumber(port_, "tcp");
    const std::uint32_t localIp = plat::resolveIPv4(localAddr_);
    const std::uint16_t localPort = portNumber(localPort_, "tcp");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = errno;
        throwSocketError("socket", lastError_);
    }
    auto fail = [&](const char* operation) {
        lastError_ = errno;
        ::close(fd);
        throwSocketError(operation, lastError_);
    };
    if (lingerOnOff_) {
        const linger option{1, std::max(lingerTimeout_, 0)};
        if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0) fail("setsockopt");
    }
    if (localIp != 0 || localPort != 0) {
        const sockaddr_in local = socketAddress(localIp, localPort);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) fail("bind");
    }
    const sockaddr_in remote = socketAddress(remoteIp, remotePort);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    const int code = rc == 0 ? 0 : errno;
    if (rc != 0 && code != EINPROGRESS && code != EINTR && !isConnectOutcome(code)) fail("connect");

    readCount_ = 0;
    if (rc != 0 && isConnectOutcome(code)) {
        // Refused at once: still reported as the attempt's outcome, from the loop.
        connectErrorPosted_ = true;
        adopt(fd, false, State::Connecting);
        const std::uint64_t generation = generation_;
        postWhenIdle([this, generation, code] {
            if (generation == generation_ && state_ == State::Connecting) connectFailed(code);
        });
        return;
    }
    adopt(fd, false, State::Connecting);
}

void TWSocket::adopt(int fd, bool udp, State state) {
    resetTransfer();
    fd_ = fd;
    udp_ = udp;
    state_ = state;
    ++generation_;
    applyWatch();
}

void TWSocket::resetTransfer() {
    input_.clear();
    output_.clear();
    pending_.clear();
    peerClosed_ = false;
    peerError_ = 0;
    closeRequested_ = false;
    reading_ = false;
    datagramTaken_ = false;
}

void TWSocket::close() { closeWith(0, true); }

void TWSocket::abort() {
    if (state_ == State::Closed) return;
    releaseDescriptor(true);
    state_ = State::Closed;
    ++generation_;
    resetTransfer();
}

void TWSocket::closeDelayed() {
    if (state_ == State::Closed || closeRequested_) return;
    closeRequested_ = true;
    applyWatch();
    const std::uint64_t generation = generation_;
    postWhenIdle([this, generation] {
        if (generation == generation_) closeWith(0, true);
    });
}

void TWSocket::closeWith(int error, bool runEvent) {
    if (state_ == State::Closed) return;
    if (state_ == State::Connected && !output_.empty()) {
        ::send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL);
    }
    releaseDescriptor(false);
    state_ = State::Closed;
    ++generation_;
    resetTransfer();
    if (error != 0) lastError_ = error;
    if (runEvent && !ownerDestroying_) dispatch(OnSessionClosed, eventCode(error));
}

void TWSocket::releaseDescriptor(bool reset) {
    if (watch_ != 0) {
        loop_.unwatchFd(watch_);
        watch_ = 0;
        watchedEvents_ = 0;
    }
    if (fd_ >= 0) {
        if (reset && !udp_) {
            const linger option{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        }
        ::close(fd_);
        fd_ = -1;
    }
    connectErrorPosted_ = false;
}

void TWSocket::release(std::unique_ptr<TWSocket> socket) {
    if (!socket) return;
    socket->released_ = true;
    socket->applyWatch();
    EventLoop& loop = socket->loop_;
    destroyWhenIdle(loop, std::shared_ptr<TWSocket>(socket.release()));
}

void TWSocket::destroyWhenIdle(EventLoop& loop, std::shared_ptr<TWSocket> socket) {
    loop.post([&loop, socket]() mutable {
        // Still inside one of its own events (a nested loop): wait for it to return.
        if (socket->eventDepth_ > 0) {
            destroyWhenIdle(loop, std::move(socket));
            return;
        }
        socket.reset();
    });
}

void TWSocket::postWhenIdle(std::function<void()> work) {
    loop_.post([this, token = alive_, work = std::move(work)]() mutable {
        if (!*token) return;
        if (eventDepth_ > 0) {
            postWhenIdle(std::move(work));
            return;
        }
        work();
    });
}

void TWSocket::applyWatch() {
    constexpr unsigned none = 0;
    constexpr unsigned readable = EventLoop::Readable;
    constexpr unsigned writable = EventLoop::Writable;
    unsigned want = none;
    if (fd_ >= 0 && !released_) {
        switch (state_) {
            case State::Connecting:
                want = connectErrorPosted_ ? none : writable;
                break;
            case State::Connected:
                want = (reading_ || closeRequested_ ? none : readable) | (output_.empty() ? none : writable);
                break;
            case State::Bound:
                want = reading_ ? none : readable;
                break;
            case State::Closed:
                break;
        }
    }
    if (watch_ == 0) {
        if (fd_ < 0) return;
        watch_ = loop_.watchFd(fd_, want, [this](unsigned ready) { onReady(ready); });
        watchedEvents_ = want;
    } else if (want != watchedEvents_) {
        loop_.updateWatch(watch_, want);
        watchedEvents_ = want;
    }
}

void TWSocket::onReady(unsigned ready) {
    if (released_) return;
    switch (state_) {
        case State::Connecting:
            if (ready & EventLoop::Writable) onConnectReady();
            break;
        case State::Bound:
            if ((ready & EventLoop::Readable) && !reading_) onUdpReadable();
            break;
        case State::Connected: {
            const std::uint64_t generation = generation_;
            if (ready & EventLoop::Writable) flushOutput();
            if (generation == generation_ && (ready & EventLoop::Readable) && !reading_) onTcpReadable();
            break;
        }
        case State::Closed:
            break;
    }
}

void TWSocket::onConnectReady() {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        connectFailed(error);
        return;
    }
    state_ = State::Connected;
    applyWatch();
    dispatch(OnSessionConnected, 0);
}

void TWSocket::connectFailed(int error) {
    lastError_ = error;
    const std::uint64_t generation = generation_;
    if (!dispatch(OnSessionConnected, eventCode(error))) return;
    if (generation == generation_) closeWith(error, true);
}

void TWSocket::onUdpReadable() {
    const std::uint64_t generation = generation_;
    datagramTaken_ = false;
    reading_ = true;
    applyWatch();
    if (!dispatch(OnDataAvailable, 0)) return;
    // Closed or reopened by the handler: the new socket is not ours to touch here.
    if (generation != generation_) return;
    reading_ = false;
    if (!datagramTaken_) {
        // Unread datagrams would keep the descriptor ready for ever.
        char discard;
        ::recv(fd_, &discard, sizeof discard, 0);
    }
    applyWatch();
}

void TWSocket::onTcpReadable() {
    char chunk[ReadChunk];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
        readCount_ += static_cast<std::uint64_t>(n);
        input_.append(std::string_view(chunk, static_cast<std::size_t>(n)));
    } else if (n == 0) {
        peerClosed_ = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return;
    } else {
        peerClosed_ = true;
        peerError_ = errno;
    }
    const std::uint64_t generation = generation_;
    if (!deliverPieces()) return;
    if (peerClosed_ && generation == generation_) closeWith(peerError_, true);
}

bool TWSocket::deliverPieces() {
    using Take = plat::LineFramer::Take;
    const std::uint64_t generation = generation_;
    std::string piece;
    while (!closeRequested_ && !released_) {
        const Take take = takePiece(piece);
        if (take == Take::None) break;
        if (take != Take::Line) {
            const bool starts = take == Take::Dropped;
            if (!OnLineDropped) {
                if (starts) std::fprintf(stderr, "line longer than %zu bytes dropped\n", MaxLineLength);
                continue;
            }
            reading_ = true;
            applyWatch();
            if (!dispatch([starts](TWSocket& s, std::uint16_t) { s.OnLineDropped(s, starts); }, 0))
                return false;
            if (generation != generation_) return false;
            reading_ = false;
            continue;
        }
        pending_ = std::move(piece);
        reading_ = true;
        applyWatch();
        if (!dispatch(OnDataAvailable, 0)) return false;
        if (generation != generation_) return false;
        reading_ = false;
        pending_.clear();
    }
    applyWatch();
    return true;
}

plat::LineFramer::Take TWSocket::takePiece(std::string& piece) {
    // A reset cuts the last line: only a clean close delivers it without its line end.
    const bool cleanEnd = peerClosed_ && peerError_ == 0;
    return input_.next(lineMode_ ? std::string_view(lineEnd_) : std::string_view(), cleanEnd, piece);
}

bool TWSocket::dispatch(const SocketEvent& event, std::uint16_t error) {
    if (released_ || !event) return true;
    const std::shared_ptr<bool> alive = alive_;
    // A copy: the handler may replace its own event or destroy the socket.
    const SocketEvent handler = event;
    std::exception_ptr failure;
    ++eventDepth_;
    try {
        handler(*this, error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        if (failure) std::fprintf(stderr, "socket handler failed after destroying its socket\n");
        return false;
    }
    --eventDepth_;
    if (failure) handlerFailed(failure);
    return *alive;
}

void TWSocket::handlerFailed(std::exception_ptr failure) {
    const std::shared_ptr<bool> alive = alive_;
    auto tell = [&](const std::exception& error) {
        if (!OnBgException) {
            std::fprintf(stderr, "socket handler failed: %s\n", error.what());
            return;
        }
        const auto handler = OnBgException;
        try {
            handler(*this, error);
        } catch (...) {
            std::fprintf(stderr, "socket exception handler failed\n");
        }
    };
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        tell(error);
    } catch (...) {
        tell(std::runtime_error("unknown exception"));
    }
    if (*alive) closeWith(ECONNABORTED, true);
}

void TWSocket::flushOutput() {
    while (!output_.empty()) {
        const ssize_t n = ::send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            output_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // The connection is gone; report it from the loop, not inside the caller's send.
            lastError_ = n < 0 ? errno : EPIPE;
            output_.clear();
            const std::uint64_t generation = generation_;
            const int error = lastError_;
            postWhenIdle([this, generation, error] {
                if (generation == generation_) closeWith(error, true);
            });
            break;
        }
    }
    applyWatch();
}

int TWSocket::send(const void* data, std::size_t size) {
    if (state_ != State::Connected || udp_ || fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    if (size > static_cast<std::size_t>(INT_MAX) || (size > 0 && data == nullptr)) {
        lastError_ = EINVAL;
        return -1;
    }
    output_.append(static_cast<const char*>(data), size);
    flushOutput();
    return static_cast<int>(size);
}

int TWSocket::sendTo(std::uint32_t ipv4HostOrder, std::uint16_t port, const void* data, int len) {
    if (!udp_ || fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    if (len < 0 || (len > 0 && data == nullptr)) {
        lastError_ = EINVAL;
        return -1;
    }
    const sockaddr_in to = socketAddress(ipv4HostOrder, port);
    const ssize_t n = ::sendto(fd_, data, static_cast<std::size_t>(len), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0) {
        lastError_ = errno;
        return -1;
    }
    return static_cast<int>(n);
}

int TWSocket::receiveFrom(void* buf, int size, std::uint32_t& ipv4HostOrder, std::uint16_t& port) {
    if (!udp_ || fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    if (size < 0 || (size > 0 && buf == nullptr)) {
        lastError_ = EINVAL;
        return -1;
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buf, static_cast<std::size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        lastError_ = errno;
        return -1;
    }
    datagramTaken_ = true;
    ipv4HostOrder = ntohl(from.sin_addr.s_addr);
    port = ntohs(from.sin_port);
    return static_cast<int>(n);
}

std::string TWSocket::receiveLine() { return std::exchange(pending_, std::string()); }
