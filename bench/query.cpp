// The query side's costs beside the pace of one query per tick: parsing an answer, the worst answers a
// server can send, registering a master list of 10,000 lines, one datagram's whole handling with
// 10,000 servers registered, and the heap each answered server holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "query/infoparser.h"
#include "query/servermanager.h"
#include "support/loopbacksocket.h"
#include "support/scratchform.h"

// Every block the program takes from the heap, counted as the allocator holds it (its usable size and
// its header), so that the memory figure is what the servers really cost.
namespace {
std::atomic<long long> heapInUse{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    heapInUse.fetch_add(static_cast<long long>(malloc_usable_size(p) + sizeof(std::size_t)),
                        std::memory_order_relaxed);
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    heapInUse.fetch_sub(static_cast<long long>(malloc_usable_size(p) + sizeof(std::size_t)),
                        std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace {

std::string radix255(std::uint64_t n) {
    std::string out;
    for (int i = 0; i < 4; ++i, n /= 255) out += static_cast<char>(n % 255);
    return out;
}

// An infoResponse with the given cvars and `players` players, its count field as servers fill it.
std::string answer(const std::vector<std::pair<std::string, std::string>>& cvars, int players) {
    std::string body;
    for (const auto& [k, v] : cvars) body += k + '\0' + v + '\0';
    body += std::string("\0\0\x01\x02", 4);
    for (int i = 0; i < players; ++i) {
        body += static_cast<char>(i);
        // Slot, name, the clan tag's place (0: before the name), the tag, the data bytes.
        body += "^" + std::to_string(i % 10) + "Player" + std::to_string(i) + '\0' + '\0' + "[TAG]" + '\0';
        body += std::string("\x10\x32\x00", 3);
    }
    body += std::string("\x20\0\0\0\0", 5);
    return std::string("\xFF\xFFinfoResponse", 14) + '\0' + std::string(12, '\x01') + radix255(body.size()) +
           body;
}

std::string typicalAnswer() {
    std::vector<std::pair<std::string, std::string>> cvars = {
        {"si_name", "^1Bench ^7Server ^3of ^2the ^4North"},
        {"si_maxPlayers", "24"},
        {"bot_enable", "0"},
        {"si_needPass", "0"},
        {"si_map", "maps/valley"},
        {"si_rules", "sdGameRulesCampaign"},
        {"gamename", "baseETQW-1"},
        {"si_version", "ETQW 1.5.12663.12663 linux-x86 Jan 14 2009 12:00:00"}};
    for (int i = 0; i < 43; ++i) cvars.emplace_back("si_setting" + std::to_string(i), std::to_string(i * 37));
    return answer(cvars, 16);
}

void ParseTypicalAnswer(benchmark::State& state) {
    const std::string datagram = typicalAnswer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.data());
    TServerClass server("127.0.0.2", "27733");
    for (auto _ : state) {
        parseInfoResponse(bytes, static_cast<int>(datagram.size()), server);
        extractServerSummary(server);
        benchmark::DoNotOptimize(server.NumPlayers);
    }
    state.counters["bytes"] = static_cast<double>(datagram.size());
    state.counters["players"] = server.Players.count();
}
BENCHMARK(ParseTypicalAnswer);

// The same answer as the first one of a server: in a refresh every answer is its server's first of the
// cycle, so its lists start out with no room. Servers are made ahead, untimed.
void ParseTypicalAnswerFreshServer(benchmark::State& state) {
    const std::string datagram = typicalAnswer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.data());
    constexpr int batch = 1000;
    std::vector<std::unique_ptr<TServerClass>> servers;
    int next = batch;
    for (auto _ : state) {
        if (next == batch) {
            state.PauseTiming();
            servers.clear();
            for (int i = 0; i < batch; ++i)
                servers.push_back(std::make_unique<TServerClass>("127.0.0.2", "27733"));
            next = 0;
            state.ResumeTiming();
        }
        TServerClass& server = *servers[static_cast<std::size_t>(next++)];
        parseInfoResponse(bytes, static_cast<int>(datagram.size()), server);
        extractServerSummary(server);
        benchmark::DoNotOptimize(server.NumPlayers);
    }
}
BENCHMARK(ParseTypicalAnswerFreshServer);

// The worst a server can send in the receive buffer, 10 KB of short pairs: distinct keys (0); keys each
// set and removed again (1); every key set, then set again under its name followed by "=" (a second
// entry of that name), then removed, so that each removal takes the first of a name from the front of
// a long list and leaves the other (2).
std::vector<std::pair<std::string, std::string>> hostileCvars(int mode) {
    std::vector<std::pair<std::string, std::string>> cvars;
    const auto keyOf = [](int i) {
        return std::string{static_cast<char>('A' + i % 50), static_cast<char>('a' + i / 50 % 26),
                           static_cast<char>('0' + i / 1300)};
    };
    constexpr std::size_t budget = 10200 - 31;
    if (mode == 2) {
        const int keys = static_cast<int>(budget / (6 + 7 + 5));
        for (int i = 0; i < keys; ++i) cvars.emplace_back(keyOf(i), "v");
        for (int i = 0; i < keys; ++i) cvars.emplace_back(keyOf(i) + "=", "v");
        for (int i = 0; i < keys; ++i) cvars.emplace_back(keyOf(i), "");
        return cvars;
    }
    for (std::size_t size = 0, i = 0; size < budget; ++i) {
        cvars.emplace_back(keyOf(static_cast<int>(i)), "v");
        size += 6;
        if (mode == 1) {
            cvars.emplace_back(keyOf(static_cast<int>(i)), "");
            size += 5;
        }
    }
    return cvars;
}

void ParseHostile10KB(benchmark::State& state) {
    const std::vector<std::pair<std::string, std::string>> cvars =
        hostileCvars(static_cast<int>(state.range(0)));
    const std::string datagram = answer(cvars, 0).substr(0, 10241);
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.data());
    TServerClass server("127.0.0.2", "27733");
    for (auto _ : state) {
        parseInfoResponse(bytes, static_cast<int>(datagram.size()), server);
        extractServerSummary(server);
        benchmark::DoNotOptimize(server.Cvars.count());
    }
    state.counters["bytes"] = static_cast<double>(datagram.size());
    state.counters["pairs"] = static_cast<double>(cvars.size());
    state.counters["kept"] = server.Cvars.count();
}
BENCHMARK(ParseHostile10KB)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A started main window, its master request pointed at a loopback port where nothing listens.
class BenchWindow : public ScratchForm {
public:
    BenchWindow() {
        createForm();
        loop.pumpUntil([&] { return !form().MasterSocket; });
    }
    void clearServers() {
        form().ServerListView.clear();
        ServerManager->RefreshQueue.clear();
        ServerManager->freeAll();
    }
};

std::vector<std::string> masterLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        lines.push_back("127." + std::to_string(3 + i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                        std::to_string(i % 256) + ":27733");
    }
    return lines;
}

void Register10000Lines(benchmark::State& state) {
    BenchWindow w;
    const std::vector<std::string> lines = masterLines(10000);
    for (auto _ : state) {
        for (const std::string& line : lines) w.form().CheckAndAddServer(line);
        state.PauseTiming();
        w.clearServers();
        state.ResumeTiming();
    }
}
BENCHMARK(Register10000Lines)->Unit(benchmark::kMillisecond);

// Lookup by the sender's address, parse, summary and row rewrite, as the data handler does them.
void HandleAnswerAmong10000(benchmark::State& state) {
    BenchWindow w;
    for (const std::string& line : masterLines(9999)) w.form().CheckAndAddServer(line);
    w.form().CheckAndAddServer("127.0.0.2:27733");  // the last registered: no shortcut for the index
    const std::string datagram = typicalAnswer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.data());
    for (auto _ : state) {
        TServerClass* server = ServerManager->GetRepliedServer("127.0.0.2", "27733");
        w.form().SpliceUDPPacketIntoServerData(bytes, static_cast<int>(datagram.size()), server);
    }
    state.counters["rows"] = w.form().ServerListView.count();
}
BENCHMARK(HandleAnswerAmong10000);

// The whole handling of one answer as the socket delivers it, among 10,000 servers with the filtered
// view in use: receive, lookup, parse, summary, row and filter. The datagrams are queued on the
// window's socket beforehand (untimed), so the sender's work is not counted.
void WholeHandlingAmong10000(benchmark::State& state) {
    BenchWindow w;
    const fakes::Fd sender = fakes::bindLoopback(SOCK_DGRAM, "127.0.0.2", 0);
    for (const std::string& line : masterLines(9999)) w.form().CheckAndAddServer(line);
    w.form().CheckAndAddServer("127.0.0.2:" + std::to_string(fakes::boundPort(sender.get())));
    w.form().FilterCheckBox.setChecked(true);
    w.form().SetFilteredListViewBeforeNewInfo();
    const sockaddr_in to = fakes::loopbackAddress("127.0.0.1", w.form().UDPSocket.boundPort());
    const std::string datagram = typicalAnswer();
    constexpr int batch = 32;  // well inside the socket's receive buffer
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < batch; ++i)
            ::sendto(sender.get(), datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
        state.ResumeTiming();
        for (int i = 0; i < batch; ++i) w.form().UDPSocketDataAvailable(w.form().UDPSocket, 0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["per_answer"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["filtered"] = w.form().Filtered_ServerListView.count();
}
BENCHMARK(WholeHandlingAmong10000)->Unit(benchmark::kMicrosecond);

// The heap that 10,000 registered servers hold once each has answered the typical answer once (its
// record, its lists, its row, the registry's and the view's indexes), per server; with the filtered
// view in use (1) each also has its copy there.
void MemoryPerServer(benchmark::State& state) {
    constexpr int servers = 10000;
    const std::string datagram = typicalAnswer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.data());
    long long perServer = 0;
    for (auto _ : state) {
        BenchWindow w;
        if (state.range(0) != 0) {
            w.form().FilterCheckBox.setChecked(true);
            w.form().SetFilteredListViewBeforeNewInfo();
        }
        const std::vector<std::string> lines = masterLines(servers);
        const long long before = heapInUse.load();
        for (const std::string& line : lines) w.form().CheckAndAddServer(line);
        for (const std::string& line : lines) {
            const std::size_t colon = line.find(':');
            TServerClass* server =
                ServerManager->GetRepliedServer(line.substr(0, colon), line.substr(colon + 1));
            w.form().SpliceUDPPacketIntoServerData(bytes, static_cast<int>(datagram.size()), server);
        }
        w.form().QueryServerTimer.setEnabled(false);
        ServerManager->RefreshQueue.clear();
        ServerManager->RefreshQueue.shrink_to_fit();
        perServer = (heapInUse.load() - before) / servers;
    }
    state.counters["bytes_per_server"] = static_cast<double>(perServer);
    state.counters["answer_bytes"] = static_cast<double>(datagram.size());
    state.counters["beyond_answer"] =
        static_cast<double>(perServer - static_cast<long long>(datagram.size()));
}
BENCHMARK(MemoryPerServer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same over loopback: one datagram sent, received by the window's socket and handled.
void HandleDatagramOverLoopbackAmong10000(benchmark::State& state) {
    BenchWindow w;
    const fakes::Fd server = fakes::bindLoopback(SOCK_DGRAM, "127.0.0.2", 0);
    for (const std::string& line : masterLines(9999)) w.form().CheckAndAddServer(line);
    w.form().CheckAndAddServer("127.0.0.2:" + std::to_string(fakes::boundPort(server.get())));
    const sockaddr_in to = fakes::loopbackAddress("127.0.0.1", w.form().UDPSocket.boundPort());
    const std::string datagram = typicalAnswer();
    for (auto _ : state) {
        ::sendto(server.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
        w.loop.processMessages();
    }
    const std::int64_t received = std::stoll(w.form().StatusBar1.panelText(1));
    state.counters["handled"] = static_cast<double>(received) / static_cast<double>(datagram.size());
}
BENCHMARK(HandleDatagramOverLoopbackAmong10000);

}  // namespace
