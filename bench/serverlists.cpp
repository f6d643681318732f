// The server list's costs at 10,000 rows: a header-click sort by Name and by Players, the Status
// repaint of every row that each master request makes, and a detail view refilled and put in the
// platform's list order.
#include "browser/serverlists.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>

#include "query/servermanager.h"
#include "support/scratchform.h"

namespace {

// A window whose master service is a loopback port where nothing listens, with `rows` answered servers.
class BenchWindow : public ScratchForm {
public:
    explicit BenchWindow(int rows) {
        createForm();
        loop.pumpUntil([&] { return !form().MasterSocket; });

        std::mt19937 random(12345);
        const char* words[] = {"Alpha", "bravo", "^1Clan", "Delta", "echo", "[DE]", "Fox", "golf", "Hotel"};
        for (int i = 0; i < rows; ++i) {
            const std::string port = std::to_string(20000 + i);
            form().CheckAndAddServer("127.0.0.2:" + port);
            TServerClass* server = ServerManager->find("127.0.0.2", port);
            // Names share long prefixes, as real server names do; one in ten has not answered.
            if (i % 10 == 0) continue;
            server->Name = std::string(words[random() % 9]) + " " + words[random() % 9] + " " +
                           std::to_string(random() % 1000);
            const unsigned max = 8 + random() % 25;
            server->MaxPlayers = std::to_string(max);
            server->NumPlayers = std::to_string(random() % (max + 1));
            server->Ping = 10 + random() % 300;
            form().PushServerInfoIntoListView(server);
        }
    }
    // Puts the rows in a random order, so that every timed sort starts from an unsorted list.
    void shuffle() {
        std::unordered_map<const void*, unsigned> key;
        for (int i = 0; i < form().ServerListView.count(); ++i)
            key[form().ServerListView.item(i)->data()] = random();
        form().ServerListView.customSort([&](TListItem* a, TListItem* b) {
            return static_cast<int>(key[a->data()] > key[b->data()]) -
                   static_cast<int>(key[a->data()] < key[b->data()]);
        });
    }

    std::mt19937 random{777};
};

void sortByHeaderClick(benchmark::State& state, int column) {
    BenchWindow w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.shuffle();
        SortColumn = -1;  // the click then sorts ascending on `column`
        state.ResumeTiming();
        w.form().ServerListViewColumnClick(&w.form().ServerListView, column);
    }
    state.counters["rows"] = w.form().ServerListView.count();
}

void SortByName(benchmark::State& state) { sortByHeaderClick(state, ServerColumn::Name); }
BENCHMARK(SortByName)->Arg(10000)->Unit(benchmark::kMillisecond);

void SortByPlayers(benchmark::State& state) { sortByHeaderClick(state, ServerColumn::Players); }
BENCHMARK(SortByPlayers)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every count raised, as a master request does, then every caption rewritten.
void StatusRepaintAllRows(benchmark::State& state) {
    BenchWindow w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& server : ServerManager->AllServers())
            server->MissedLists = (server->MissedLists + 1) % 3;
        state.ResumeTiming();
        w.form().SetVisualFeedbackInBrowser(nullptr);
    }
    state.counters["rows"] = w.form().ServerListView.count();
}
BENCHMARK(StatusRepaintAllRows)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The players view of a server with `rows` players: emptied, refilled and sorted by name in the list
// order, as each answer of the selected server does.
void FillPlayerDetailView(benchmark::State& state) {
    BenchWindow w(1);
    TServerClass* server = ServerManager->AllServers().front().get();
    std::mt19937 random(4242);
    const char* words[] = {"[TAG]", "Alpha", "bravo", "\xC9mile", "_x", "Delta", "echo", "golf", "Hotel"};
    for (int i = 0; i < state.range(0); ++i)
        server->Players.append(std::string(words[random() % 9]) + words[random() % 9] +
                               std::to_string(random() % 1000) + "\xFF" + "0-50-0");
    for (auto _ : state) w.form().DumpPlayerAndScoreListToPlayerListView(server);
    state.counters["rows"] = w.form().PlayerListView.count();
}
BENCHMARK(FillPlayerDetailView)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
