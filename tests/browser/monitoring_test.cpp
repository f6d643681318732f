// Watching a full server for a free slot, the automatic join, and running the game: its command
// line, its working folder, the browser stopped while it runs and started again after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/gamecommandline.h"
#include "platform/application.h"
#include "query/serverclass.h"
#include "query/servermanager.h"
#include "settings/csettingsfrm.h"
#include "support/fakegameserver.h"
#include "support/fakemaster.h"
#include "support/mainformfixture.h"

namespace {

using Strings = std::vector<std::string>;
constexpr int BrowserPanel = 4;
const std::string Title = "Veskarn Public Beta 1";

// The game: writes its working folder and its arguments (one a line, in brackets) to ran.txt in the
// folder it runs in and a line to runs.txt, waits while a file "hold" lies there, then writes done.txt.
const char* const GameScript =
    "#!/bin/sh\n"
    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > ran.txt\n"
    "echo run >> runs.txt\n"
    "while [ -e hold ]; do sleep 0.02; done\n"
    "echo done > done.txt\n";

// A server answer with `players` players of 24.
fakes::InfoResponse answerWith(int players) {
    fakes::InfoResponse r;
    r.cvar("si_name", "Busy").cvar("si_maxPlayers", "24");
    for (int i = 0; i < players; ++i)
        r.player("P" + std::to_string(i), {0, 10, 0}, static_cast<std::uint8_t>(i));
    return r;
}

class MonitoringTest : public MainFormFixture {
protected:
    void SetUp() override {
        masterAddress = master.ip();
        masterPort = std::to_string(master.port());
        std::filesystem::create_directory(path("game"));
        writeFile("game/etqw", GameScript);
        ::chmod(path("game/etqw").c_str(), 0755);
        extraSettings = {"[Game]", "ExePath=" + path("game/etqw")};
        createForm();
        ASSERT_EQ(form().GameExePath, path("game/etqw"));
        // The start-up master request has been sent and answered.
        ASSERT_TRUE(pumpUntil([&] { return browserPanel() == "Browser: ON" && !form().MasterSocket; }));
        ASSERT_EQ(master.accepted(), 1);
        ServerManager->RefreshQueue.clear();
    }

    // The recorder below must not outlive this class: the window is destroyed after it.
    void TearDown() override { form().StatusBar1.observer = nullptr; }

    const std::string& browserPanel() { return form().StatusBar1.panelText(BrowserPanel); }

    TServerClass* addServer(const std::string& line) {
        form().CheckAndAddServer(line);
        ServerManager->RefreshQueue.clear();
        return ServerManager->AllServers().back().get();
    }
    TServerClass* addFull(const std::string& line, const std::string& name = "Busy") {
        TServerClass* server = addServer(line);
        server->Name = name;
        server->NumPlayers = server->MaxPlayers = "24";
        form().PushServerInfoIntoListView(server);
        return server;
    }

    // A right click on the server's row, choosing the entry with `whileOpen` first.
    void serverMenu(TServerClass* server, const std::string& entry, std::function<void()> whileOpen = {}) {
        TListView& list = form().ServerListView;
        list.userSelect(list.findData(server));
        view.answerPopup(entry, std::move(whileOpen));
        list.mouseDown(TMouseButton::Right, 0, 5, 5);
        EXPECT_TRUE(view.allAnswered());
    }

    // What the game wrote: its working folder, then its arguments; empty when it never ran.
    Strings gameRun() const {
        Strings lines;
        std::istringstream in(readFile("game/ran.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string gameFolder() const { return std::filesystem::canonical(path("game")).string(); }

    // Every change of the browser's status panel, with whether the game had run by then.
    void recordBrowserPanel() {
        form().StatusBar1.observer = [this](const Change& c) {
            if (c.kind == Change::Updated && c.index == BrowserPanel)
                panelChanges.push_back(browserPanel() + (fileExists("game/ran.txt") ? " after" : " before"));
        };
    }
    Strings panelChanges;

    // Runs `during` inside the wait for the game, at its first look at the window's messages.
    void duringTheGame(std::function<void()> during) { loop.post(std::move(during)); }

    void expectIdle() {
        EXPECT_EQ(MonitoredServer, nullptr);
        EXPECT_EQ(form().caption(), Title);
        EXPECT_FALSE(form().CancelServerMonitoringButton.visible());
        EXPECT_FALSE(form().MonitorServerTimer.enabled());
    }
    void expectMonitoring(TServerClass* server, const std::string& caption) {
        EXPECT_EQ(MonitoredServer, server);
        EXPECT_EQ(form().caption(), caption);
        EXPECT_TRUE(form().CancelServerMonitoringButton.visible());
        EXPECT_TRUE(form().MonitorServerTimer.enabled());
        EXPECT_EQ(form().MonitorServerTimer.interval(), 5000u);
    }

    fakes::FakeMaster master{"127.0.0.1"};
};

TEST(GameArgumentTextTest, PiecesAppearOnlyWithTheirValues) {
    TServerClass server("127.0.9.1", "27733");
    TServerClass quoted("127.0.\"9.1", "277\"33");
    struct Case {
        const char *account, *password;
        const TServerClass* server;
        const char* text;
    };
    const Case cases[] = {
        {"", "", nullptr, ""},
        {"Joe", "", &server, "+set net_accountName \"Joe\" +set net_autoConnectServer \"127.0.9.1:27733\""},
        {"", "pw", nullptr, " +set net_accountPassword \"pw\""},
        {"", "", &server, " +set net_autoConnectServer \"127.0.9.1:27733\""},
        {"\"Jo\"e\"", "p\"w", &quoted,
         "+set net_accountName \"Joe\" +set net_accountPassword \"pw\" +set net_autoConnectServer "
         "\"127.0.9.1:27733\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameArgumentText(c.account, c.password, c.server), c.text)
            << c.account << "|" << c.password;
}

TEST_F(MonitoringTest, AutoJoinOnAFullServerWatchesIt) {
    TServerClass* server = addFull("127.0.0.2:27001", "\x01 Busy  One\x1F \x20");
    serverMenu(server, "AutoJoin on Opening");
    expectMonitoring(server, Title + " - Monitoring: Busy  One, 127.0.0.2:27001");
    EXPECT_EQ(Application.title(), Title);
    EXPECT_TRUE(gameRun().empty());

    // Queried every 5 s (the right click has queried it once).
    const int before = server->UnansweredQueries;
    for (int round = 1; round <= 2; ++round) {
        advance(4999);
        EXPECT_EQ(server->UnansweredQueries, before + round - 1);
        advance(1);
        EXPECT_EQ(server->UnansweredQueries, before + round);
        EXPECT_EQ(server->LastQueryTime, loop.now());
    }

    form().CancelServerMonitoringButton.click();
    expectIdle();
    advance(10000);
    EXPECT_EQ(server->UnansweredQueries, before + 2);
}

TEST_F(MonitoringTest, AutoJoinOnASecondServerReplacesTheFirst) {
    TServerClass* first = addFull("127.0.0.2:27001", "First");
    TServerClass* second = addFull("127.0.0.2:27002", "Second");
    serverMenu(first, "AutoJoin on Opening");
    serverMenu(second, "AutoJoin on Opening");
    expectMonitoring(second, Title + " - Monitoring: Second, 127.0.0.2:27002");
    first->LastQueryTime = second->LastQueryTime = 0;
    advance(5000);
    EXPECT_EQ(first->LastQueryTime, 0);
    EXPECT_EQ(second->LastQueryTime, loop.now());
}

TEST_F(MonitoringTest, TheMonitoredServerJoinsWhenItAnswersNotFull) {
    fakes::FakeGameServer game{"127.0.0.2"};
    TServerClass* server = addServer(game.address());
    // No answer yet: it counts as full, so the entry is offered and monitoring starts.
    game.setMode(fakes::FakeGameServer::Mode::Silent);
    serverMenu(server, "AutoJoin on Opening");
    const std::string caption = Title + " - Monitoring: , " + game.address();
    expectMonitoring(server, caption);

    // Full again: nothing changes.
    game.setMode(fakes::FakeGameServer::Mode::Answer);
    game.setResponse(answerWith(24));
    advance(5000);
    ASSERT_TRUE(pumpUntil([&] { return server->NumPlayers == "24"; }));
    expectMonitoring(server, caption);
    EXPECT_TRUE(gameRun().empty());

    // A free slot: the answer joins the server.
    game.setResponse(answerWith(23));
    recordBrowserPanel();
    advance(5000);
    ASSERT_TRUE(pumpUntil([&] { return !gameRun().empty(); }));
    expectIdle();
    EXPECT_EQ(server->NumPlayers, "23");
    EXPECT_EQ(gameRun(),
              (Strings{gameFolder(), "[+set]", "[net_autoConnectServer]", "[" + game.address() + "]"}));
    ASSERT_TRUE(pumpUntil([&] { return master.accepted() == 2 && browserPanel() == "Browser: ON"; }));
    EXPECT_EQ(panelChanges, (Strings{"Browser: OFF before", "Browser: ON after"}));
}

TEST_F(MonitoringTest, LaunchCarriesTheAccountAndServerAndRestartsTheBrowser) {
    struct Case {
        const char* name;
        const char *account, *password;
        bool join;
        Strings args;
    };
    const Case cases[] = {
        {"NothingSet", "", "", false, {}},
        {"AccountAndServer",
         "Joe Bloggs",
         "",
         true,
         {"[+set]", "[net_accountName]", "[Joe Bloggs]", "[+set]", "[net_autoConnectServer]",
          "[127.0.0.2:27001]"}},
        {"QuotesDropped",
         "Jo\"e",
         "pw",
         false,
         {"[+set]", "[net_accountName]", "[Joe]", "[+set]", "[net_accountPassword]", "[pw]"}},
    };
    TServerClass* server = addServer("127.0.0.2:27001");
    int requests = master.accepted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path("game/ran.txt"));
        form().AccountName = c.account;
        form().AccountPassword = c.password;
        form().Filter_NameEdit.setText(c.name);
        struct {
            std::string panel;
            bool udpOpen = true;
            bool saved = false;
        } during;
        duringTheGame([&] {
            during.panel = browserPanel();
            during.udpOpen = form().UDPSocket.state() != TWSocket::State::Closed;
            during.saved = readFile("kalvoren.ini").find(std::string("Filters.ServerName=") + c.name) !=
                           std::string::npos;
        });
        if (c.join)
            serverMenu(server, "Join Server");
        else
            form().LaunchETQW1.click();

        Strings expected{gameFolder()};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(gameRun(), expected);
        EXPECT_EQ(during.panel, "Browser: OFF");
        EXPECT_FALSE(during.udpOpen);
        EXPECT_TRUE(during.saved);
        EXPECT_NE(form().UDPSocket.state(), TWSocket::State::Closed);
        ++requests;
        ASSERT_TRUE(
            pumpUntil([&] { return master.accepted() == requests && browserPanel() == "Browser: ON"; }));
    }
    EXPECT_TRUE(view.modalForms.empty());
}

TEST_F(MonitoringTest, LaunchEndsMonitoring) {
    TServerClass* watched = addFull("127.0.0.2:27001");
    TServerClass* other = addServer("127.0.0.2:27002");
    serverMenu(watched, "AutoJoin on Opening");
    serverMenu(other, "Join Server");
    expectIdle();
    EXPECT_EQ(gameRun().back(), "[127.0.0.2:27002]");
}

TEST_F(MonitoringTest, AMissingGameIsLoggedAndTheBrowserRestarts) {
    form().GameExePath = path("game/missing");
    form().LaunchETQW1.click();
    EXPECT_TRUE(systemLogHas("Error running ET:QW"));
    EXPECT_EQ(browserPanel(), "Browser: OFF");
    ASSERT_TRUE(pumpUntil([&] { return master.accepted() == 2 && browserPanel() == "Browser: ON"; }));
}

TEST_F(MonitoringTest, AnEmptyGamePathAsksForTheSettingsFirst) {
    TServerClass* watched = addFull("127.0.0.2:27001");
    serverMenu(watched, "AutoJoin on Opening");
    form().GameExePath.clear();

    // Closed without a path: nothing more happens.
    view.answerModal([](TForm&) {}, mrCancel);
    form().LaunchETQW1.click();
    EXPECT_TRUE(view.allAnswered());
    EXPECT_EQ(view.modalForms.size(), 1u);
    EXPECT_EQ(MonitoredServer, watched);
    EXPECT_EQ(browserPanel(), "Browser: ON");
    EXPECT_TRUE(gameRun().empty());

    // The user points out the game and confirms: it starts at once.
    view.answerOpenDialog(path("game/etqw"));
    view.answerModal([](TForm& f) {
        auto& dialog = dynamic_cast<TcSettingsForm&>(f);
        dialog.PointOutVardexButton.click();
        dialog.BitBtn1.click();
    });
    form().LaunchETQW1.click();
    EXPECT_TRUE(view.allAnswered());
    EXPECT_EQ(form().GameExePath, path("game/etqw"));
    EXPECT_EQ(gameRun(), Strings{gameFolder()});
    expectIdle();
}

TEST_F(MonitoringTest, JoinDoesNothingWhenTheServerGoesWhileTheSettingsAreOpen) {
    TServerClass* server = addServer("127.0.0.2:27001");
    form().GameExePath.clear();
    view.answerOpenDialog(path("game/etqw"));
    view.answerModal([&](TForm& f) {
        auto& dialog = dynamic_cast<TcSettingsForm&>(f);
        dialog.PointOutVardexButton.click();
        dialog.BitBtn1.click();
        form().DeleteServerFromBrowser(server);
    });
    serverMenu(server, "Join Server");
    EXPECT_EQ(form().GameExePath, path("game/etqw"));
    EXPECT_TRUE(gameRun().empty());
    EXPECT_EQ(browserPanel(), "Browser: ON");
}

TEST_F(MonitoringTest, MenuEntriesReadTheSelectionWhenChosen) {
    for (const char* entry : {"Join Server", "AutoJoin on Opening"}) {
        SCOPED_TRACE(entry);
        TServerClass* server = addFull("127.0.0.2:27001");
        serverMenu(server, entry, [&] { form().DeleteServerFromBrowser(server); });
        expectIdle();
        EXPECT_TRUE(gameRun().empty());
        EXPECT_EQ(browserPanel(), "Browser: ON");
    }
}

TEST_F(MonitoringTest, AutoJoinOnAServerNoLongerFullJoinsWithoutLookingAtThePath) {
    TServerClass* watched = addFull("127.0.0.2:27001");
    TServerClass* freed = addFull("127.0.0.2:27002");
    serverMenu(watched, "AutoJoin on Opening");
    ASSERT_EQ(MonitoredServer, watched);
    form().GameExePath.clear();
    // A slot comes free while the menu is open.
    serverMenu(freed, "AutoJoin on Opening", [&] { freed->NumPlayers = "23"; });
    expectIdle();
    EXPECT_TRUE(view.modalForms.empty());
    EXPECT_TRUE(systemLogHas("Error running ET:QW"));
    ASSERT_TRUE(pumpUntil([&] { return master.accepted() == 2 && browserPanel() == "Browser: ON"; }));
}

TEST_F(MonitoringTest, ClosingTheProgramDuringTheGameLeavesTheBrowserStoppedAndTheGameRunning) {
    writeFile("game/hold", "");
    duringTheGame([] { Application.terminate(); });
    form().LaunchETQW1.click();
    EXPECT_EQ(gameRun(), Strings{gameFolder()});
    EXPECT_EQ(browserPanel(), "Browser: OFF");
    EXPECT_EQ(form().UDPSocket.state(), TWSocket::State::Closed);
    EXPECT_EQ(form().MasterSocket, nullptr);
    EXPECT_FALSE(fileExists("game/done.txt"));

    // The game was left running: released, it goes on to its end.
    std::filesystem::remove(path("game/hold"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fileExists("game/done.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fileExists("game/done.txt"));
}

TEST_F(MonitoringTest, WhileTheGameRunsTheBrowsersClicksAndTimerTicksDoNoWork) {
    addServer("127.0.0.2:27001");  // a row on screen, which a refresh cycle would queue
    // Both modes manual with their buttons ready, as the user may leave them before a launch.
    form().ToggleUpdateButton.click();
    form().ToggleRefreshButton.click();
    advance(5000);
    ASSERT_TRUE(form().ManualUpdateButton.reachable());
    ASSERT_TRUE(form().ManualRefreshButton.reachable());

    const auto requests = [this] {
        int n = 0;
        for (const std::string& line : systemLog()) n += line.rfind("Connecting to ", 0) == 0;
        return n;
    };
    const int requestsBefore = requests();
    writeFile("game/hold", "");
    struct {
        bool buttonsStillReady = false;
        bool requestStarted = true, refreshStarted = true, timersRunning = true;
        int requests = -1;
        std::string panel;
    } during;
    duringTheGame([&] {
        form().ManualUpdateButton.click();
        form().ManualRefreshButton.click();
        during.buttonsStillReady =
            form().ManualUpdateButton.enabled() && form().ManualRefreshButton.enabled();
        // Back to automatic: each toggle starts its timer; then every tick comes due, many times over.
        form().ToggleUpdateButton.click();
        form().ToggleRefreshButton.click();
        EXPECT_TRUE(form().RequestServerListTimer.enabled() && form().RefreshServerListTimer.enabled());
        advance(2 * form().RequestServerListTimer.interval());
        during.requestStarted = form().MasterSocket != nullptr;
        during.refreshStarted = form().QueryServerTimer.enabled() || !ServerManager->RefreshQueue.empty();
        during.timersRunning =
            form().RequestServerListTimer.enabled() || form().RefreshServerListTimer.enabled();
        during.requests = requests();
        during.panel = browserPanel();
        std::filesystem::remove(path("game/hold"));
    });
    form().LaunchETQW1.click();
    EXPECT_TRUE(during.buttonsStillReady);
    EXPECT_FALSE(during.requestStarted);
    EXPECT_FALSE(during.refreshStarted);
    EXPECT_FALSE(during.timersRunning);
    EXPECT_EQ(during.requests, requestsBefore);
    EXPECT_EQ(during.panel, "Browser: OFF");
    // The game over, the browser starts again once.
    EXPECT_EQ(requests(), requestsBefore + 1);
    ASSERT_TRUE(pumpUntil([&] { return master.accepted() == 2 && browserPanel() == "Browser: ON"; }));
}

TEST_F(MonitoringTest, ASecondLaunchDuringTheGameIsRefusedBeforeMonitoringIsTouched) {
    const std::string refused = "ET:QW is still running: it is not launched again until it has ended";
    TServerClass* watched = addFull("127.0.0.2:27001", "Watched");
    TServerClass* freed = addFull("127.0.0.2:27002", "Freed");
    const std::string watching = Title + " - Monitoring: Watched, 127.0.0.2:27001";
    writeFile("game/hold", "");
    std::vector<int> refusals;
    duringTheGame([&] {
        // Watching is no launch: it starts.
        serverMenu(watched, "AutoJoin on Opening");
        expectMonitoring(watched, watching);
        form().LaunchETQW1.click();
        refusals.push_back(logCount(refused));
        serverMenu(freed, "Join Server");
        refusals.push_back(logCount(refused));
        serverMenu(freed, "AutoJoin on Opening", [&] { freed->NumPlayers = "23"; });
        refusals.push_back(logCount(refused));
        expectMonitoring(watched, watching);
        std::filesystem::remove(path("game/hold"));
    });
    form().LaunchETQW1.click();
    EXPECT_EQ(refusals, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(readFile("game/runs.txt"), "run\n");
    EXPECT_EQ(gameRun(), Strings{gameFolder()});
    // The watch begun during the game goes on after it.
    expectMonitoring(watched, watching);
    ASSERT_TRUE(pumpUntil([&] { return master.accepted() == 2 && browserPanel() == "Browser: ON"; }));
}

}  // namespace
