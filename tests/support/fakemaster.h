#pragma once
// The master service on a loopback address: a TCP listener that reads each connection's HTTP request
// up to the blank line that ends it and then sends the server list as its mode says. Runs on the
// current EventLoop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loopbacksocket.h"
#include "platform/eventloop.h"

namespace fakes {

class FakeMaster {
public:
    enum class Mode {
        Chunked,      // 200, one chunk holding every server line, "0", then close
        MultiChunk,   // 200, the lines spread over chunks() chunks, then close
        Plain,        // 200 with Content-Length, not chunked, then close
        ErrorStatus,  // 503 with a short body, then close
        Hang,         // the chunked answer, then the connection stays open
        CloseAtOnce,  // close as soon as the connection is accepted
        Raw,          // setRawAnswer()'s bytes as they are; the connection stays open
        Endless,      // a chunked header, then chunks of endlessChunk(0), (1), ... for ever
    };

    explicit FakeMaster(const std::string& ip, std::uint16_t port = 0);
    ~FakeMaster();
    FakeMaster(const FakeMaster&) = delete;
    FakeMaster& operator=(const FakeMaster&) = delete;

    const std::string& ip() const { return ip_; }
    std::uint16_t port() const { return port_; }

    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }
    // The body lines, each sent followed by LF ("127.0.0.2:27733", or anything a test wants).
    void setServerLines(std::vector<std::string> lines) { lines_ = std::move(lines); }
    std::size_t chunks() const { return chunks_; }
    void setChunks(std::size_t n) { chunks_ = n; }
    // An extra header field line (without its CR LF), sent after the standard ones.
    void addHeader(std::string line) { headers_.push_back(std::move(line)); }

    void setRawAnswer(std::string bytes) { raw_ = std::move(bytes); }
    // The data of the n-th chunk of an endless answer.
    void setEndlessChunk(std::function<std::string(std::size_t)> chunk) { endless_ = std::move(chunk); }
    // Bytes sent on all connections so far.
    std::uint64_t bytesSent() const { return bytesSent_; }

    // The bytes sent in the current mode once a request has ended (empty for CloseAtOnce).
    std::string answer() const;

    // The bytes received on each connection, in the order the connections were accepted.
    const std::vector<std::string>& requests() const { return requests_; }
    int accepted() const { return static_cast<int>(connections_.size()); }
    int openConnections() const;
    // Connections the other side closed (or reset) while this end was still open.
    int closedByPeer() const { return closedByPeer_; }
    // Closes every open connection, e.g. to end a hanging answer.
    void closeConnections();
    // Ends every open connection with a reset.
    void resetConnections();

private:
    struct Connection;
    void onAccept();
    void onReady(Connection& c, unsigned ready);
    void flush(Connection& c);
    void close(Connection& c);

    std::string ip_;
    Fd listener_;
    std::uint16_t port_ = 0;
    EventLoop& loop_;
    EventLoop::WatchId watch_ = 0;
    Mode mode_ = Mode::Chunked;
    std::vector<std::string> lines_;
    std::size_t chunks_ = 2;
    std::vector<std::string> headers_;
    std::vector<std::string> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int closedByPeer_ = 0;
    std::string raw_;
    std::function<std::string(std::size_t)> endless_;
    std::uint64_t bytesSent_ = 0;
};

}  // namespace fakes
