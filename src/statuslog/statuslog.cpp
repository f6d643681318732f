// The status log: writing lines to channels, the log display and the tab change.
#include <cstdio>
#include <exception>

#include "browser/cmainfrm.h"
#include "platform/application.h"
#include "platform/text.h"
#include "statuslog/channel.h"
#include "statuslog/logfile.h"

namespace {

// A channel is on display when the selected tab's caption equals its name exactly.
bool onDisplay(const TTabControl& tabs, const TChannel& channel) {
    const int index = tabs.tabIndex();
    return index >= 0 && index < tabs.tabCount() && tabs.tab(index) == channel.Name;
}

}  // namespace

void TcMainForm::writeLogFile(TChannel& channel) {
    const std::string fileName = statuslog::logFileName(channel.Name);
    try {
        statuslog::saveChannelLog(channel, Application.writeFolder());
        ChannelMaster->FailingLogFiles.erase(fileName);
    } catch (const std::exception& e) {
        // Shown once until a write succeeds, never through the log that is failing; the next line
        // tries the file again.
        if (!ChannelMaster->FailingLogFiles.insert(fileName).second) return;
        DisplayMemo.append(e.what());
        std::fprintf(stderr, "%s\n", e.what());
    }
}

bool TcMainForm::AddToIrcLogFormatted(std::int32_t ChannelID, const std::string& Text) {
    if (!ChannelMaster) return false;
    // A CR or LF from outside (a deciphered chat line) would split the line on the display and in
    // the file, where each line is one text line.
    // One stamp for the line in every channel it goes to.
    const std::string line = statuslog::formatLogLine(plat::lineBreaksToBlanks(Text));
    auto write = [this, &line](TChannel& channel) {
        channel.Log.push_back(line);
        if (onDisplay(ChatChannelTabControl, channel)) DisplayMemo.append(line);
        writeLogFile(channel);
    };
    if (ChannelID >= 0) {
        TChannel* channel = ChannelMaster->findById(ChannelID);
        if (!channel) return false;
        write(*channel);
        return true;
    }
    // A copy, so that the walk never depends on what the writes' observers do.
    const std::vector<TChannel*> channels = ChannelMaster->Channels;
    for (TChannel* channel : channels) write(*channel);
    return true;
}

bool TcMainForm::AddToIrcLog(const std::string& ChannelArgument) {
    const std::size_t blank = ChannelArgument.find(' ');
    const std::string idText = blank == std::string::npos ? std::string() : ChannelArgument.substr(0, blank);
    int id = -1;
    if (!plat::tryToInt(idText, id)) id = -1;
    if (id == -1) return false;
    const std::string message = ChannelArgument.substr(blank + 1, 500);
    if (message.empty()) return false;
    return AddToIrcLogFormatted(id, message);
}

void TcMainForm::UpdateIrcLog(TChannel* Channel) {
    DisplayMemo.clear();
    for (const std::string& line : Channel->Log) DisplayMemo.append(line);
    DisplayMemo.scrollBy(static_cast<int>(Channel->Log.size()));
}

void TcMainForm::UpdateNickList(TChannel* Channel) {
    // Refilled in one pass and sorted once: adding the users one by one costs a sorted insertion
    // each, which a join to a channel of thousands repeats for every user.
    std::vector<std::string> items;
    items.reserve(Channel->Users.size());
    for (const std::string& user : Channel->Users) {
        const std::size_t eq = user.find('=');
        const std::string nick = user.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : user.substr(eq + 1);
        items.push_back(value.empty() ? nick : nick + " " + value);
    }
    ChannelNickListBox.setItems(std::move(items));
}

void TcMainForm::ChatChannelTabControlChange(TComponent*) {
    if (!ChannelMaster) return;
    const int index = ChatChannelTabControl.tabIndex();
    if (index < 0 || index >= ChatChannelTabControl.tabCount()) return;
    TChannel* channel = ChannelMaster->findByName(ChatChannelTabControl.tab(index));
    if (!channel) return;
    UpdateNickList(channel);
    UpdateIrcLog(channel);
    ChatChannelTabControl.setTag(channel->ID);
}
