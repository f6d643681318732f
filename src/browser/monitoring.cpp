// Watching a full server for a free slot, and running the game.
#include <chrono>
#include <thread>

#include "browser/cmainfrm.h"
#include "browser/gamecommandline.h"
#include "platform/application.h"
#include "platform/process.h"
#include "platform/text.h"
#include "query/serverclass.h"

bool TcMainForm::IsServerFull(const TServerClass* Server) const {
    return Server->NumPlayers == Server->MaxPlayers;
}

void TcMainForm::CancelServerMonitoringButtonClick(TComponent*) {
    MonitorServerTimer.setEnabled(false);
    CancelServerMonitoringButton.setVisible(false);
    MonitoredServer = nullptr;
    setCaption(ProgramTitle);
}

namespace {

constexpr const char* SecondLaunchRefused =
    "ET:QW is still running: it is not launched again until it has ended";

}  // namespace

bool TcMainForm::LaunchRefusedDuringGame() {
    // The wait for the running game owns the browser's restart; a second game would start a second
    // wait inside the first.
    if (!m_waitingForGame) return false;
    AddToIrcLogFormatted(0, SecondLaunchRefused);
    return true;
}

bool TcMainForm::BrowserHeldForGame(TTimer* timer) {
    if (!m_waitingForGame) return false;
    // Stopped again as the launch left it; the restart after the game starts it afresh.
    if (timer) timer->setEnabled(false);
    return true;
}

void TcMainForm::launchETQW(TServerClass* Server) {
    if (LaunchRefusedDuringGame()) return;
    // On disk while the game runs; an error here leaves the browser running.
    if (m_filterSettingsReadable) SaveFilterSettings();
    RunUDP(false);
    const std::string arguments = GameArgumentText(AccountName, AccountPassword, Server);
    if (zExecAndWait(GameExePath, arguments, GameFolderOf(GameExePath))) RunUDP(true);
}

bool TcMainForm::zExecAndWait(const std::string& File, const std::string& Parameters,
                              const std::string& Folder) {
    plat::Process game;
    if (!game.start(File, Parameters, Folder)) {
        AddToIrcLogFormatted(-1, "Error running ET:QW");
        return true;
    }
    m_waitingForGame = true;
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Application.processMessages();
        if (!game.running() || Application.terminated()) break;
    }
    m_waitingForGame = false;
    return !Application.terminated();
}

void TcMainForm::AutoJoinonOpening1Click(TComponent*) {
    // Read now: the server may have been removed while the menu was open.
    TServerClass* server = SelectedServer;
    if (!server) return;
    if (!IsServerFull(server)) {
        // It got a free slot between the opening of the menu and the click.
        if (LaunchRefusedDuringGame()) return;
        CancelServerMonitoringButtonClick(nullptr);
        launchETQW(server);
        return;
    }
    MonitoredServer = server;
    setCaption(std::string(ProgramTitle) + " - Monitoring: " + plat::trim(server->Name) + ", " + server->IP +
               ":" + server->Port);
    CancelServerMonitoringButton.setVisible(true);
    MonitorServerTimer.setEnabled(true);
}

void TcMainForm::MonitorServerTimerTimer() {
    if (MonitoredServer) RequestPlayerListClick(MonitoredServer);
}

void TcMainForm::LaunchETQW1Click(TComponent*) {
    if (LaunchRefusedDuringGame()) return;
    if (GameExePath.empty()) Settings1Click(nullptr);
    if (GameExePath.empty()) return;
    CancelServerMonitoringButtonClick(nullptr);
    launchETQW(nullptr);
}

void TcMainForm::JoinServer1Click(TComponent*) {
    if (!SelectedServer || LaunchRefusedDuringGame()) return;
    if (GameExePath.empty()) Settings1Click(nullptr);
    // The dialog runs a modal loop: the server may have gone meanwhile.
    if (GameExePath.empty() || !SelectedServer) return;
    CancelServerMonitoringButtonClick(nullptr);
    launchETQW(SelectedServer);
}
