// The floor under the refresh benchmark's CPU figure: the same paced exchange with the same fleet,
// done by a bare loop that does nothing else (a periodic timer, one getInfo per tick, poll, and one
// receive per answer). What the program spends above this is its own.
//   bench_pacedfloor N SPACING_MS   prints "<answered> <cpu seconds> <context switches>"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

long contextSwitches() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_nvcsw + r.ru_nivcsw;
}

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s N SPACING_MS\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const long spacingMs = std::atol(argv[2]);
    if (n <= 0 || spacingMs <= 0) return 2;

    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (udp < 0 || bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return 1;
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const itimerspec period{{spacingMs / 1000, (spacingMs % 1000) * 1000000},
                            {spacingMs / 1000, (spacingMs % 1000) * 1000000}};
    if (timer < 0 || timerfd_settime(timer, 0, &period, nullptr) != 0) return 1;

    static const char getInfo[] = "\xFF\xFFgetInfo";
    static char buffer[10241];
    int sent = 0, answered = 0;
    const double cpu0 = cpuSeconds();
    const long switches0 = contextSwitches();
    // Bounded: the fleet answers at once; a lost answer ends the run at this deadline.
    const double deadline = monotonicSeconds() + 30 + 2.0 * n * double(spacingMs) / 1000;
    while (answered < n && monotonicSeconds() < deadline) {
        pollfd fds[2] = {{timer, POLLIN, 0}, {udp, POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0) return 1;
        if (fds[0].revents & POLLIN) {
            unsigned long long ticks = 0;
            if (read(timer, &ticks, sizeof ticks) < 0) return 1;
            if (sent < n) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(27733);
                to.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | unsigned(1 + sent / 250) << 8 |
                                           unsigned(1 + sent % 250));
                sendto(udp, getInfo, 10, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                ++sent;
            }
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            if (recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) > 0)
                ++answered;
        }
    }
    std::printf("%d %.6f %ld\n", answered, cpuSeconds() - cpu0, contextSwitches() - switches0);
    return 0;
}
