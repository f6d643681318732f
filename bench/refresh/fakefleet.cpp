// The loopback fleet for the end-to-end refresh benchmark: a master service on 127.0.0.1 listing N
// game servers on 127.1.x.y:27733, each answering getInfo with the same real-format answer.
//
// Usage: bench_fakefleet N ANSWER_BYTES
// Prints "master PORT" once it listens, then obeys one command a line on stdin:
//   go           the held master connections get their answer (connections made before wait for it)
//   phase        forgets what the servers saw (a new client is about to query the fleet)
//   stats        prints "stats ANSWERED QUERIES FIRST_SPAN_NS" for the current phase: servers that
//                answered, queries received, and the span of every server's first query
//   dump PATH    writes every server's first query time of the phase (ns, 0 for none), one a line
//   quit         ends the program (so does the end of stdin)
// Everything listens on loopback addresses only, and the program stops by itself when stdin closes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/inforesponse.h"

namespace {

constexpr std::uint16_t kServerPort = 27733;

std::int64_t monoNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void die(const char* what) {
    std::perror(what);
    std::exit(1);
}

sockaddr_in loopback(std::uint32_t hostOrder, std::uint16_t port) {
    // Only 127.0.0.0/8: nothing here may reach beyond this machine.
    if ((hostOrder >> 24) != 127) {
        std::fprintf(stderr, "not a loopback address\n");
        std::exit(1);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(hostOrder);
    a.sin_port = htons(port);
    return a;
}

// The i-th server's address: 127.1.x.y with x from 1 and y from 1 to 250.
std::uint32_t serverAddress(int i) {
    return (127u << 24) | (1u << 16) | (static_cast<std::uint32_t>(1 + i / 250) << 8) |
           static_cast<std::uint32_t>(1 + i % 250);
}

std::string addressText(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

// A busy server's answer, padded with a message of the day to the size asked for.
std::string makeAnswer(std::size_t size) {
    fakes::InfoResponse r = fakes::InfoResponse::sample();
    r.cvar("si_adminName", "admin").cvar("si_website", "http://example.invalid/").cvar("si_teamDamage", "1");
    r.cvar("si_timeLimit", "20").cvar("si_privateClients", "0").cvar("net_serverPunkbusterEnabled", "1");
    for (int p = 0; p < 14; ++p)
        r.player("Player" + std::to_string(p), {static_cast<std::uint8_t>(p), 40, 0});
    const std::size_t base = r.bytes().size() + std::string("si_motd").size() + 2;
    r.cvar("si_motd", std::string(size > base ? size - base : 0, 'm'));
    return r.bytes();
}

struct Master {
    int listener = -1;
    std::uint16_t port = 0;
    std::string answer;
    bool go = false;
    struct Conn {
        int fd;
        std::string in;
        std::size_t sent = 0;
        bool requested = false;
    };
    std::vector<Conn> conns;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s N ANSWER_BYTES\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const std::string answer = makeAnswer(static_cast<std::size_t>(std::atoi(argv[2])));
    if (n <= 0 || n > 60000) {
        std::fprintf(stderr, "N must be 1..60000\n");
        return 2;
    }
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);

    const int ep = epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;  // stdin
    epoll_ctl(ep, EPOLL_CTL_ADD, 0, &ev);

    Master master;
    std::string list;
    for (int i = 0; i < n; ++i)
        list += addressText(serverAddress(i)) + ":" + std::to_string(kServerPort) + "\n";
    {
        std::string chunkSize(16, '\0');
        std::snprintf(chunkSize.data(), chunkSize.size(), "%zx", list.size());
        master.answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        std::string(chunkSize.c_str()) + "\r\n" + list + "\r\n0\r\n\r\n";
    }
    master.listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(master.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in ma = loopback(0x7F000001, 0);
    if (bind(master.listener, reinterpret_cast<sockaddr*>(&ma), sizeof ma) != 0) die("bind master");
    listen(master.listener, 16);
    socklen_t len = sizeof ma;
    getsockname(master.listener, reinterpret_cast<sockaddr*>(&ma), &len);
    master.port = ntohs(ma.sin_port);
    ev.events = EPOLLIN;
    ev.data.u64 = 1;  // the listener
    epoll_ctl(ep, EPOLL_CTL_ADD, master.listener, &ev);

    // Servers are tagged from 1 << 32 on; master connections by 2 + their index.
    std::vector<int> servers(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (fd < 0) die("socket");
        sockaddr_in a = loopback(serverAddress(i), kServerPort);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) die("bind server");
        servers[static_cast<std::size_t>(i)] = fd;
        ev.events = EPOLLIN;
        ev.data.u64 = (std::uint64_t{1} << 32) + static_cast<std::uint64_t>(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    std::printf("master %u\n", master.port);
    std::fflush(stdout);

    std::vector<std::int64_t> firstQuery(static_cast<std::size_t>(n), 0);
    std::vector<char> answered(static_cast<std::size_t>(n), 0);
    long long answeredCount = 0, queries = 0;
    std::string command;
    std::vector<epoll_event> events(256);
    char buf[2048];

    auto serveMaster = [&](Master::Conn& c) {
        if (!c.requested || !master.go) return;
        while (c.sent < master.answer.size()) {
            const ssize_t w =
                send(c.fd, master.answer.data() + c.sent, master.answer.size() - c.sent, MSG_NOSIGNAL);
            if (w <= 0) break;
            c.sent += static_cast<std::size_t>(w);
        }
        if (c.sent >= master.answer.size()) {
            shutdown(c.fd, SHUT_WR);
        } else {
            epoll_event wev{};
            wev.events = EPOLLIN | EPOLLOUT;
            wev.data.u64 = 2 + static_cast<std::uint64_t>(&c - master.conns.data());
            epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &wev);
        }
    };

    for (;;) {
        const int count = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 1000);
        if (count < 0 && errno != EINTR) die("epoll_wait");
        for (int e = 0; e < count; ++e) {
            const std::uint64_t tag = events[static_cast<std::size_t>(e)].data.u64;
            if (tag >= (std::uint64_t{1} << 32)) {
                const std::size_t i = static_cast<std::size_t>(tag - (std::uint64_t{1} << 32));
                for (;;) {
                    sockaddr_in from{};
                    socklen_t fl = sizeof from;
                    const ssize_t r =
                        recvfrom(servers[i], buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
                    if (r < 0) break;
                    if (r < 9 || std::memcmp(buf, "\xFF\xFFgetInfo", 9) != 0) continue;
                    if ((ntohl(from.sin_addr.s_addr) >> 24) != 127) continue;
                    ++queries;
                    if (firstQuery[i] == 0) firstQuery[i] = monoNs();
                    std::string reply = answer;
                    // A challenge after the query word comes back in the echoed bytes.
                    const std::size_t word = 10, echoAt = fakes::kInfoResponseHeader.size() + 1;
                    for (std::size_t k = 0; word + k < static_cast<std::size_t>(r) && k < 4; ++k)
                        reply[echoAt + k] = buf[word + k];
                    if (sendto(servers[i], reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                               fl) == static_cast<ssize_t>(reply.size()) &&
                        !answered[i]) {
                        answered[i] = 1;
                        ++answeredCount;
                    }
                }
            } else if (tag == 0) {
                const ssize_t r = read(0, buf, sizeof buf);
                if (r <= 0) return 0;
                command.append(buf, static_cast<std::size_t>(r));
                std::size_t nl;
                while ((nl = command.find('\n')) != std::string::npos) {
                    const std::string line = command.substr(0, nl);
                    command.erase(0, nl + 1);
                    if (line == "quit") return 0;
                    if (line == "go") {
                        master.go = true;
                        for (auto& c : master.conns) serveMaster(c);
                    } else if (line == "phase") {
                        std::fill(firstQuery.begin(), firstQuery.end(), 0);
                        std::fill(answered.begin(), answered.end(), 0);
                        answeredCount = queries = 0;
                    } else if (line.rfind("dump ", 0) == 0) {
                        if (FILE* out = std::fopen(line.substr(5).c_str(), "w")) {
                            for (std::int64_t t : firstQuery)
                                std::fprintf(out, "%lld\n", static_cast<long long>(t));
                            std::fclose(out);
                        }
                        std::printf("dumped\n");
                        std::fflush(stdout);
                    } else if (line == "stats") {
                        std::int64_t lo = 0, hi = 0;
                        for (std::int64_t t : firstQuery) {
                            if (t == 0) continue;
                            if (lo == 0 || t < lo) lo = t;
                            hi = std::max(hi, t);
                        }
                        std::printf("stats %lld %lld %lld %zu\n", answeredCount, queries,
                                    static_cast<long long>(hi - lo), master.conns.size());
                        std::fflush(stdout);
                    }
                }
            } else if (tag == 1) {
                for (;;) {
                    const int fd = accept4(master.listener, nullptr, nullptr, SOCK_NONBLOCK);
                    if (fd < 0) break;
                    master.conns.push_back({fd, {}, 0, false});
                    epoll_event cev{};
                    cev.events = EPOLLIN;
                    cev.data.u64 = 2 + master.conns.size() - 1;
                    epoll_ctl(ep, EPOLL_CTL_ADD, fd, &cev);
                }
            } else {
                Master::Conn& c = master.conns[static_cast<std::size_t>(tag - 2)];
                if (c.fd < 0) continue;
                const ssize_t r = recv(c.fd, buf, sizeof buf, 0);
                if (r == 0 || (r < 0 && errno != EAGAIN)) {
                    epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                    close(c.fd);
                    c.fd = -1;
                    continue;
                }
                if (r > 0) c.in.append(buf, static_cast<std::size_t>(r));
                if (!c.requested && c.in.find("\r\n\r\n") != std::string::npos) c.requested = true;
                serveMaster(c);
            }
        }
    }
}
