// The server rows: writing a row after an answer, the Status marks, deletion, lookup and the group-box
// caption.
#include <algorithm>

#include "browser/cmainfrm.h"
#include "browser/serverlists.h"
#include "platform/text.h"
#include "query/serverclass.h"

namespace {

std::string marks(char mark, std::int32_t count) {
    return std::string(static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, 10)), mark);
}

}  // namespace

std::string StatusMarksText(std::int32_t missedLists, std::int32_t unansweredQueries) {
    return marks('\xA4', missedLists) + marks('*', unansweredQueries);
}

std::string StatusMarksText(const TServerClass& server) {
    return StatusMarksText(server.MissedLists, server.UnansweredQueries);
}

int TcMainForm::FindServerItemIndex(TServerClass* Server) const {
    // Rows always carry their server; a null reference must not match some other row.
    return Server ? ServerListView.indexOfData(Server) : -1;
}

void TcMainForm::PushServerInfoIntoListView(TServerClass* Server) {
    TListItem* row = Server ? ServerListView.findData(Server) : nullptr;
    if (row) {
        row->setSubItem(0, Server->Passworded);
        row->setSubItem(1, plat::trimView(Server->Name));
        row->setSubItem(2, Server->NumPlayers + "/" + Server->MaxPlayers);
        row->setSubItem(3, plat::intToStr(Server->Ping));
        row->setSubItem(4, Server->Map);
        row->setSubItem(5, Server->Rules);
        row->setSubItem(6, Server->GameName);
        row->setSubItem(7, Server->address());
        row->setSubItem(8, Server->Version);
        if (FilterActive) CheckAndAddToFilteredList(row);
    }
    UpdateServerListCaption();
}

void TcMainForm::SetVisualFeedbackInBrowser(TServerClass* Server) {
    if (Server) {
        if (TListItem* row = ServerListView.findData(Server)) {
            row->setCaption(StatusMarksText(*Server));
            if (FilterActive) CheckAndAddToFilteredList(row);
        }
        return;
    }
    // The filter step touches only the filtered view, so the rows here stay where they are.
    for (int i = 0; i < ServerListView.count(); ++i) {
        TListItem* row = ServerListView.item(i);
        auto* server = static_cast<TServerClass*>(row->data());
        if (!server) continue;
        row->setCaption(StatusMarksText(*server));
        if (FilterActive) CheckAndAddToFilteredList(row);
    }
}

void TcMainForm::DeleteServerItemIfInServerListView(TServerClass* Server) {
    if (Server) ServerListView.deleteItem(ServerListView.findData(Server));
}

void TcMainForm::DeleteServerItemIfInFilteredList(TServerClass* Server) {
    if (Server) Filtered_ServerListView.deleteItem(Filtered_ServerListView.findData(Server));
}

void TcMainForm::UpdateServerListCaption() {
    std::string caption = "Active Servers (";
    if (FilterActive) caption += plat::intToStr(Filtered_ServerListView.count()) + ") (";
    caption += plat::intToStr(ServerListView.count()) + ")";
    ServerListGroupBox.setCaption(caption);
}
