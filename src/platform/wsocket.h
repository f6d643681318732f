#pragma once
// The asynchronous socket component: UDP datagrams, and TCP with line-by-line reading. Its events
// run on the event loop's thread, from the loop (never from inside the call that caused them,
// except close(), which runs OnSessionClosed inside the call).
//
// A TCP connection that ends with a reset drops a last line that has no line end; after a clean close
// that line is delivered.
//
// Lifetime: the owner lets go of a socket with TWSocket::release(std::move(ptr)); it is destroyed
// only once no event of its own is running any more, so a handler may release its own socket.
// Destroying a socket closes it without events.
//
// A handler that throws does not reach the loop: OnBgException (if set) is told, and the socket is
// closed with the error ECONNABORTED, which runs OnSessionClosed (unless the throwing handler was
// OnSessionClosed itself, or the socket was already closed).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/eventloop.h"
#include "platform/lineframer.h"

class TWSocket {
public:
    // Bound: an open UDP socket.
    enum class State { Closed, Bound, Connecting, Connected };
    using SocketEvent = std::function<void(TWSocket& sender, std::uint16_t error)>;

    // The line cap: in line mode a line (line end included) longer than this is dropped whole, the
    // rest of it up to its line end too, and OnLineDropped is told; out of line mode the bytes come
    // in pieces of at most this length.
    static constexpr std::size_t MaxLineLength = 64 * 1024;

    TWSocket();  // on EventLoop::current()
    explicit TWSocket(EventLoop& loop);
    ~TWSocket();
    TWSocket(const TWSocket&) = delete;
    TWSocket& operator=(const TWSocket&) = delete;

    // Settings, read by connect(). Protocol "udp" or "tcp" (any letter case); the remote address is
    // a host name or dotted IPv4, ports are decimal texts or service names.
    const std::string& proto() const { return proto_; }
    void setProto(std::string proto) { proto_ = std::move(proto); }
    const std::string& addr() const { return addr_; }
    void setAddr(std::string addr) { addr_ = std::move(addr); }
    const std::string& port() const { return port_; }
    void setPort(std::string port) { port_ = std::move(port); }
    const std::string& localAddr() const { return localAddr_; }  // default "0.0.0.0"
    void setLocalAddr(std::string addr) { localAddr_ = std::move(addr); }
    const std::string& localPort() const { return localPort_; }  // default "0": any free port
    void setLocalPort(std::string port) { localPort_ = std::move(port); }

    // TCP line mode: one OnDataAvailable per line, the line end included in the line. The line end
    // may change between two lines: after each handler returns, the rest of the buffer is cut with
    // the line end then in force. An empty line end hands over everything buffered as one piece.
    bool lineMode() const { return lineMode_; }
    void setLineMode(bool on) { lineMode_ = on; }
    const std::string& lineEnd() const { return lineEnd_; }  // default CR LF
    void setLineEnd(std::string lineEnd) { lineEnd_ = std::move(lineEnd); }

    // SO_LINGER for TCP, applied when the connection is started.
    bool lingerOnOff() const { return lingerOnOff_; }
    void setLingerOnOff(bool on) { lingerOnOff_ = on; }
    int lingerTimeout() const { return lingerTimeout_; }  // seconds
    void setLingerTimeout(int seconds) { lingerTimeout_ = seconds; }

    // While set, close() runs no OnSessionClosed: the owner sets it when it is being destroyed.
    bool ownerDestroying() const { return ownerDestroying_; }
    void setOwnerDestroying(bool destroying) { ownerDestroying_ = destroying; }

    State state() const { return state_; }
    // Bytes received on the current TCP connection so far, line ends included.
    std::uint64_t readCount() const { return readCount_; }
    // The errno of the last failed operation.
    int lastError() const { return lastError_; }
    // The local port the open socket is bound to; 0 when closed.
    std::uint16_t boundPort() const;

    // UDP: opens the socket bound to localAddr:localPort (no remote needed); state Bound.
    // TCP: resolves addr and port and starts a non-blocking connect; state Connecting. The outcome
    // arrives in OnSessionConnected (0 or the errno); after a failure the socket closes itself and
    // OnSessionClosed runs with the same code.
    // Throws ESocketException when the socket cannot be started (in use, bad protocol or port,
    // a name that does not resolve, socket or bind errors).
    void connect();

    // Closes at once; runs OnSessionClosed(0) inside the call unless ownerDestroying() is set.
    // Does nothing on a closed socket. Data still buffered for sending is tried once, then dropped.
    void close();
    // Closes once the current event has returned; no more data events are delivered meanwhile.
    void closeDelayed();
    // Closes at once without any event; a TCP connection is reset.
    void abort();

    // Lets go of the socket: destroyed once the current event has returned and no event of its own
    // is running; it raises no events from now on.
    static void release(std::unique_ptr<TWSocket> socket);

    // TCP, while connected: queues the bytes and writes what the connection takes now, the rest as
    // it becomes writable. Returns the count queued, or -1 when not connected.
    int send(const void* data, std::size_t size);
    int sendStr(const std::string& text) { return send(text.data(), text.size()); }

    // UDP: sends one datagram; returns the bytes sent, or -1 (lastError() says why).
    int sendTo(std::uint32_t ipv4HostOrder, std::uint16_t port, const void* data, int len);
    // UDP: receives one datagram with its sender; a datagram longer than size is cut to it.
    // Returns the bytes received, or -1 when there is none or the socket is closed. Inside
    // OnDataAvailable; a datagram that the handler leaves unread is dropped when it returns.
    int receiveFrom(void* buf, int size, std::uint32_t& ipv4HostOrder, std::uint16_t& port);

    // TCP, inside OnDataAvailable: the line (or, out of line mode, the bytes) this event delivers.
    // A second call in the same event returns the empty text; what is not taken is dropped.
    std::string receiveLine();
    std::string receiveStr() { return receiveLine(); }

    SocketEvent OnSessionConnected;
    SocketEvent OnSessionClosed;
    SocketEvent OnDataAvailable;
    std::function<void(TWSocket& sender, const std::exception& error)> OnBgException;
    // An over-long line: called with `starts` true when it begins to be dropped, then with false
    // whenever more of its bytes have been passed over. Unset, the start is told on stderr.
    std::function<void(TWSocket& sender, bool starts)> OnLineDropped;

private:
    void openUdp();
    void startTcp();
    void adopt(int fd, bool udp, State state);
    void resetTransfer();
    void closeWith(int error, bool runEvent);
    void releaseDescriptor(bool reset);
    void applyWatch();
    void onReady(unsigned ready);
    void onConnectReady();
    void connectFailed(int error);
    void onUdpReadable();
    void onTcpReadable();
    void flushOutput();
    bool deliverPieces();
    plat::LineFramer::Take takePiece(std::string& piece);
    bool dispatch(const SocketEvent& event, std::uint16_t error);
    void handlerFailed(std::exception_ptr failure);
    void postWhenIdle(std::function<void()> work);
    static void destroyWhenIdle(EventLoop& loop, std::shared_ptr<TWSocket> socket);

    EventLoop& loop_;
    std::string proto_ = "tcp";
    std::string addr_;
    std::string port_;
    std::string localAddr_ = "0.0.0.0";
    std::string localPort_ = "0";
    bool lineMode_ = false;
    std::string lineEnd_ = "\r\n";
    bool lingerOnOff_ = false;
    int lingerTimeout_ = 0;
    bool ownerDestroying_ = false;

    State state_ = State::Closed;
    bool udp_ = false;
    int fd_ = -1;
    EventLoop::WatchId watch_ = 0;
    unsigned watchedEvents_ = 0;
    std::uint64_t readCount_ = 0;
    int lastError_ = 0;

    plat::LineFramer input_{MaxLineLength};  // received, not yet handed over
    std::string output_;                     // queued for sending
    std::string pending_;                    // the piece of the running data event
    bool peerClosed_ = false;
    int peerError_ = 0;
    bool connectErrorPosted_ = false;
    bool closeRequested_ = false;
    bool released_ = false;
    bool reading_ = false;  // a data event is running: do not read or re-enter
    bool datagramTaken_ = false;
    int eventDepth_ = 0;
    std::uint64_t generation_ = 0;  // counts opens and closes, so stale work can tell
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
