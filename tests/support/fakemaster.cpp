#include "fakemaster.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fakes {

namespace {
// A request longer than this is no request of the browser's: the connection is closed.
constexpr std::size_t kMaxRequest = 64 * 1024;
constexpr int kMaxAcceptsPerEvent = 64;
constexpr int kSendBuffer = 16 * 1024;

std::string hex(std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

std::string chunk(const std::string& data) { return hex(data.size()) + "\r\n" + data + "\r\n"; }
}  // namespace

struct FakeMaster::Connection {
    Fd fd;
    EventLoop::WatchId watch = 0;
    bool watched = false;
    std::size_t index = 0;  // into requests_
    bool answered = false;
    bool closeWhenSent = false;
    std::string out;
    std::size_t endlessNext = 0;  // the next chunk of an endless answer
};

FakeMaster::FakeMaster(const std::string& ip, std::uint16_t port)
    : ip_(ip), listener_(bindLoopback(SOCK_STREAM, ip, port)), loop_(EventLoop::current()) {
    if (::listen(listener_.get(), 16) != 0) throw std::system_error(errno, std::generic_category(), "listen");
    port_ = boundPort(listener_.get());
    watch_ = loop_.watchFd(listener_.get(), EventLoop::Readable, [this](unsigned) { onAccept(); });
}

FakeMaster::~FakeMaster() {
    closeConnections();
    loop_.unwatchFd(watch_);
}

std::string FakeMaster::answer() const {
    std::string body;
    for (const std::string& line : lines_) body += line + "\n";
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    switch (mode_) {
        case Mode::CloseAtOnce:
            return {};
        case Mode::Raw:
            return raw_;
        case Mode::Endless:
            return head + "Transfer-Encoding: chunked\r\n\r\n";
        case Mode::ErrorStatus:
            body = "Service Unavailable\n";
            head = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n";
            [[fallthrough]];
        case Mode::Plain:
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            break;
        case Mode::Chunked:
        case Mode::MultiChunk:
        case Mode::Hang:
            head += "Transfer-Encoding: chunked\r\n";
            break;
    }
    for (const std::string& h : headers_) head += h + "\r\n";
    head += "\r\n";
    if (mode_ == Mode::Plain || mode_ == Mode::ErrorStatus) return head + body;

    // Chunks split at line ends, as many as asked for (at most one per line, at least one).
    std::string chunked;
    if (mode_ == Mode::MultiChunk && !lines_.empty()) {
        const std::size_t n = std::clamp<std::size_t>(chunks_, 1, lines_.size());
        std::size_t next = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t end = lines_.size() * (i + 1) / n;
            std::string data;
            for (; next < end; ++next) data += lines_[next] + "\n";
            chunked += chunk(data);
        }
    } else if (!body.empty()) {
        chunked = chunk(body);
    }
    return head + chunked + "0\r\n\r\n";
}

int FakeMaster::openConnections() const {
    return static_cast<int>(
        std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->fd.valid(); }));
}

void FakeMaster::closeConnections() {
    for (auto& c : connections_) close(*c);
}

void FakeMaster::resetConnections() {
    for (auto& c : connections_) {
        if (!c->fd.valid()) continue;
        const linger option{1, 0};
        ::setsockopt(c->fd.get(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
        close(*c);
    }
}

void FakeMaster::onAccept() {
    for (int i = 0; i < kMaxAcceptsPerEvent; ++i) {
        Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) return;
        // A small send buffer: a long answer then reaches the reader over many reads, as from a
        // distant service, instead of all at once.
        const int sendBuffer = kSendBuffer;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        auto c = std::make_unique<Connection>();
        c->fd = std::move(fd);
        c->index = requests_.size();
        requests_.emplace_back();
        Connection& conn = *c;
        connections_.push_back(std::move(c));
        if (mode_ == Mode::CloseAtOnce) {
            conn.fd.reset();
            continue;
        }
        conn.watch = loop_.watchFd(conn.fd.get(), EventLoop::Readable,
                                   [this, &conn](unsigned ready) { onReady(conn, ready); });
        conn.watched = true;
    }
}

void FakeMaster::onReady(Connection& c, unsigned ready) {
    if (ready & EventLoop::Readable) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ++closedByPeer_;
                close(c);
                return;
            }
            if (n < 0) break;
            std::string& request = requests_[c.index];
            request.append(buffer, static_cast<std::size_t>(n));
            if (request.size() > kMaxRequest) {
                close(c);
                return;
            }
        }
        if (!c.answered && requests_[c.index].find("\r\n\r\n") != std::string::npos) {
            c.answered = true;
            c.out = answer();
            c.closeWhenSent = mode_ != Mode::Hang && mode_ != Mode::Endless && mode_ != Mode::Raw;
        }
    }
    flush(c);
}

void FakeMaster::flush(Connection& c) {
    for (;;) {
        if (c.out.empty() && c.answered && mode_ == Mode::Endless && endless_) {
            c.out = chunk(endless_(c.endlessNext++));
        }
        if (c.out.empty()) break;
        const ssize_t n = ::send(c.fd.get(), c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            ++closedByPeer_;
            close(c);
            return;
        }
        c.out.erase(0, static_cast<std::size_t>(n));
        bytesSent_ += static_cast<std::uint64_t>(n);
    }
    if (c.out.empty() && c.closeWhenSent) {
        close(c);
        return;
    }
    loop_.updateWatch(c.watch,
                      c.out.empty() ? EventLoop::Readable : EventLoop::Readable | EventLoop::Writable);
}

void FakeMaster::close(Connection& c) {
    if (!c.fd.valid()) return;
    if (c.watched) loop_.unwatchFd(c.watch);
    c.watched = false;
    c.fd.reset();
    c.out.clear();
}

}  // namespace fakes
