#pragma once
// The channels of the status log: each has an id, a name, its users and its log lines. Channel 0,
// "#System", is the program's status log; the chat client adds and removes the others.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TChannel;

class TChannelMaster {
public:
    TChannelMaster() = default;
    TChannelMaster(const TChannelMaster&) = delete;
    TChannelMaster& operator=(const TChannelMaster&) = delete;
    // Frees the channels that are left, the first one first.
    ~TChannelMaster();

    // In creation order, "#System" first. A channel adds itself when created and takes itself out
    // when destroyed.
    std::vector<TChannel*> Channels;

    TChannel* findById(std::int32_t id) const;
    TChannel* findByName(const std::string& name) const;

    // The channel that last wrote each log file (by file name): a file shared by two channels of
    // one name must be rewritten whole when the other one writes next.
    std::unordered_map<std::string, const TChannel*> LogFileWriter;
    // Log files whose last write failed, by file name: their failure has been shown once.
    std::unordered_set<std::string> FailingLogFiles;
};

class TChannel {
public:
    explicit TChannel(TChannelMaster* master);
    ~TChannel();
    TChannel(const TChannel&) = delete;
    TChannel& operator=(const TChannel&) = delete;

    TChannelMaster* Master;
    std::int32_t ID = 0;
    std::string Name;
    std::string Topic;
    std::uint8_t ArenaStatus = 0;
    std::vector<std::string> Users;  // "nick=value"
    std::vector<std::string> Log;

    // How many lines of Log this channel's log file holds, so a new line can be appended instead of
    // rewriting the whole file.
    std::size_t FileLines = 0;
};

extern TChannelMaster* ChannelMaster;
