#pragma once
// One game server as the browser knows it: its address as registered, the summary of its last
// answer, its server variables and players, and the counters that decide when it is dropped.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A list of "name<sep>value" entries in the order they were added. The name is the text before the
// first separator and is looked up without regard to case (code page 1252 upper-casing, as
// plat::sameAnsiText compares). Lookups go through an index, so filling a list from a datagram of
// thousands of entries stays linear.
class TNameValueList {
public:
    explicit TNameValueList(char separator) : m_separator(separator) {}

    char separator() const { return m_separator; }
    const std::vector<std::string>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    const std::string& entry(int i) const { return m_entries.at(static_cast<std::size_t>(i)); }

    std::string nameOf(int i) const;
    std::string valueOf(int i) const;
    // Index of the first entry whose name equals name without regard to case; -1 when none.
    int indexOfName(std::string_view name) const;
    // The value of that entry; empty when there is none.
    std::string value(std::string_view name) const;

    void append(std::string entry);
    void set(int i, std::string entry);
    void remove(int i);
    void clear();

private:
    struct Named {
        std::uint64_t firstSeq;  // the first entry of this name
        int count;               // entries of this name
    };
    std::string_view namePart(std::string_view entry) const;
    static std::string fold(std::string_view name);
    int indexOfSeq(std::uint64_t seq) const;
    void indexEntry(std::size_t i);
    void unindexEntry(std::size_t i);

    char m_separator;
    std::vector<std::string> m_entries;
    // A sequence number per entry, rising in list order: an index entry stays valid while entries
    // before it come and go.
    std::vector<std::uint64_t> m_seq;
    std::uint64_t m_nextSeq = 0;
    std::unordered_map<std::string, Named> m_byName;
};

class TServerClass {
public:
    TServerClass(std::string ip, std::string port) : IP(std::move(ip)), Port(std::move(port)) {}
    TServerClass(const TServerClass&) = delete;
    TServerClass& operator=(const TServerClass&) = delete;

    std::string Name;
    std::string GameName;
    std::string Version;
    std::string MaxPlayers;
    std::string NumPlayers;
    std::string BotEnable;
    std::string Map;
    std::string Rules;
    const std::string IP;    // as registered: never validated, never changed
    const std::string Port;  // as registered
    TNameValueList Players{'\xFF'};
    TNameValueList Cvars{'='};
    std::string Passworded;  // "#" when a password is needed
    // Milliseconds on the event loop's clock; 0 is long past.
    std::int64_t LastQueryTime = 0;
    std::int64_t LastReplyTime = 0;
    std::int64_t Ping = 9999;
    std::int32_t MissedLists = 0;
    std::int32_t UnansweredQueries = 0;

    // IP + ":" + Port, the Address column and the favourites' form.
    std::string address() const { return IP + ":" + Port; }
};
