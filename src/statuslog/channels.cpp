// The chat channels and their users: added, named, given topics and removed on the chat server's
// commands, and the users of the channel on display shown in the chat user list.
#include <optional>

#include "browser/cmainfrm.h"
#include "platform/text.h"
#include "statuslog/channel.h"

namespace {

constexpr std::size_t MaxNameLength = 500;
constexpr std::size_t MaxNickLength = 100;

// A channel argument: the ID before the first blank, the rest after it (cut to max characters).
struct ChannelArgument {
    std::int32_t id = -1;
    std::string rest;
};

// Nothing when the ID text is not a whole number or is -1.
std::optional<ChannelArgument> splitChannelArgument(const std::string& text, std::size_t max) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    int id = -1;
    if (!plat::tryToInt(std::string_view(text).substr(0, blank), id) || id == -1) return std::nullopt;
    return ChannelArgument{id, text.substr(blank + 1, max)};
}

// The channel the argument names, with its rest; nullptr when there is none.
TChannel* channelOf(const std::string& text, std::size_t max, std::string& rest) {
    const std::optional<ChannelArgument> argument = splitChannelArgument(text, max);
    if (!argument || !ChannelMaster) return nullptr;
    rest = argument->rest;
    return ChannelMaster->findById(argument->id);
}

// A user entry's name: the text before its first "=".
std::string entryName(const std::string& entry) { return entry.substr(0, entry.find('=')); }
std::string entryValue(const std::string& entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

// The first entry whose name is the nick, letter case ignored.
std::vector<std::string>::iterator findUser(TChannel& channel, const std::string& nick) {
    auto it = channel.Users.begin();
    for (; it != channel.Users.end(); ++it)
        if (plat::sameText(entryName(*it), nick)) break;
    return it;
}

// The first tab captioned with the name, letter case ignored, other than tab `passOver`; -1 when none.
int firstTabNamed(const TTabControl& tabs, const std::string& name, int passOver) {
    for (int i = 0; i < tabs.tabCount(); ++i)
        if (i != passOver && plat::sameText(tabs.tab(i), name)) return i;
    return -1;
}

// The tab that the channel's lookups find for the name. A chat channel never finds the status log's
// tab: one that a server named "#system" would otherwise rename or delete the status log's tab.
int tabOf(const TTabControl& tabs, const TChannel& channel, const std::string& name) {
    const TChannel* system = channel.ID == 0 ? nullptr : ChannelMaster->findById(0);
    const int systemTab = system && !system->Name.empty() ? firstTabNamed(tabs, system->Name, -1) : -1;
    return firstTabNamed(tabs, name, systemTab);
}

bool onDisplay(const TTabControl& tabs, const TChannel& channel) {
    const int index = tabs.tabIndex();
    return index >= 0 && index < tabs.tabCount() && tabs.tab(index) == channel.Name;
}

}  // namespace

bool TcMainForm::AddChannel(std::int32_t ID) {
    if (ID < 0 || !ChannelMaster) return false;
    if (TChannel* channel = ChannelMaster->findById(ID)) {
        // Joined again: the server lists its users afresh.
        channel->Users.clear();
        if (onDisplay(ChatChannelTabControl, *channel)) UpdateNickList(channel);
        return false;
    }
    TChannel* channel = new TChannel(ChannelMaster);
    channel->ID = ID;
    return true;
}

bool TcMainForm::RemoveChannel(std::int32_t ID) {
    if (ID <= 0 || !ChannelMaster) return false;
    TChannel* channel = ChannelMaster->findById(ID);
    if (!channel) return false;
    if (onDisplay(ChatChannelTabControl, *channel)) {
        ChatChannelTabControl.setTabIndex(ChatChannelTabControl.tabIndex() - 1);
        ChatChannelTabControlChange(nullptr);
    }
    // A channel that was never named has no tab.
    if (!channel->Name.empty()) {
        const int tab = tabOf(ChatChannelTabControl, *channel, channel->Name);
        if (tab >= 0) ChatChannelTabControl.deleteTab(tab);
    }
    delete channel;
    return true;
}

void TcMainForm::RemoveAllChannels() {
    if (!ChannelMaster) return;
    for (std::size_t i = ChannelMaster->Channels.size(); i-- > 0;) {
        if (i >= ChannelMaster->Channels.size()) continue;
        RemoveChannel(ChannelMaster->Channels[i]->ID);
    }
}

void TcMainForm::SetChannelName(const std::string& ChannelArgument) {
    std::string name;
    TChannel* channel = channelOf(ChannelArgument, MaxNameLength, name);
    if (!channel || name.empty()) return;
    if (channel->Name.empty()) {
        ChatChannelTabControl.addTab(name);
    } else {
        const int tab = tabOf(ChatChannelTabControl, *channel, channel->Name);
        if (tab >= 0) ChatChannelTabControl.setTab(tab, name);
    }
    if (channel->Name != name) {
        channel->Name = name;
        // The file of the new name does not hold this log yet, even if it did once before: the next
        // line rewrites it whole.
        channel->FileLines = 0;
    }
    const int tab = tabOf(ChatChannelTabControl, *channel, name);
    if (tab >= 0) {
        ChatChannelTabControl.setTabIndex(tab);
        ChatChannelTabControlChange(nullptr);
    }
}

void TcMainForm::SetChannelTopic(const std::string& ChannelArgument) {
    std::string topic;
    TChannel* channel = channelOf(ChannelArgument, MaxNameLength, topic);
    if (!channel) return;
    channel->Topic = topic;
    AddToIrcLogFormatted(channel->ID, "** Topic: " + topic);
}

void TcMainForm::SetChannelArenaStatus(std::int32_t ID, std::uint8_t Status) {
    if (TChannel* channel = ChannelMaster ? ChannelMaster->findById(ID) : nullptr)
        channel->ArenaStatus = Status;
}

void TcMainForm::AddUserToChannel(const std::string& ChannelArgument) {
    std::string nick;
    TChannel* channel = channelOf(ChannelArgument, MaxNickLength, nick);
    if (!channel || nick.empty()) return;
    channel->Users.push_back(nick + "=");
    AddToIrcLogFormatted(channel->ID, "** Joins: " + nick);
    if (onDisplay(ChatChannelTabControl, *channel)) UpdateNickList(channel);
}

void TcMainForm::RemoveUserFromChannel(const std::string& ChannelArgument) {
    std::string nick;
    TChannel* channel = channelOf(ChannelArgument, MaxNickLength, nick);
    if (!channel || nick.empty()) return;
    const auto user = findUser(*channel, nick);
    if (user != channel->Users.end()) {
        channel->Users.erase(user);
        AddToIrcLogFormatted(channel->ID, "** Parts: " + nick);
    }
    if (onDisplay(ChatChannelTabControl, *channel)) UpdateNickList(channel);
}

void TcMainForm::RenameUserInChannels(const std::string& OldNick, const std::string& NewNick) {
    if (!ChannelMaster) return;
    const std::vector<TChannel*> channels = ChannelMaster->Channels;
    for (TChannel* channel : channels) {
        const auto user = findUser(*channel, OldNick);
        if (user == channel->Users.end()) continue;
        *user = NewNick + "=" + entryValue(*user);
        AddToIrcLogFormatted(channel->ID, "** " + OldNick + " is now known as " + NewNick);
        if (onDisplay(ChatChannelTabControl, *channel)) UpdateNickList(channel);
    }
}

void TcMainForm::SetGameStatusUserInChannels(const std::string& UserNick, bool Playing) {
    if (!ChannelMaster) return;
    for (TChannel* channel : ChannelMaster->Channels) {
        const auto user = findUser(*channel, UserNick);
        if (user == channel->Users.end()) continue;
        *user = UserNick + (Playing ? "=(playing)" : "=");
        if (onDisplay(ChatChannelTabControl, *channel)) UpdateNickList(channel);
    }
}
