#pragma once
// One game server as the browser knows it: its address as registered, the summary of its last
// answer, its server variables and players, and the counters that decide when it is dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A list of "name<sep>value" entries in the order they were added. The name is the text before the
// first separator and is looked up without regard to case (names equal after code page 1252
// upper-casing, plat::ansiUpperChar). The entries' texts share one buffer and a hash index leads from a name
// to every entry of that name in list order, so filling a list from a datagram of thousands of entries,
// removals included, stays linear and a server's lists hold little beyond their texts.
class TNameValueList {
public:
    explicit TNameValueList(char separator) : m_separator(separator) {}

    char separator() const { return m_separator; }
    std::vector<std::string> entries() const;
    int count() const { return static_cast<int>(m_live); }
    std::string_view entry(int i) const;

    std::string_view nameView(int i) const;
    std::string_view valueView(int i) const;
    std::string nameOf(int i) const { return std::string(nameView(i)); }
    std::string valueOf(int i) const { return std::string(valueView(i)); }
    // Index of the first entry whose name equals name without regard to case; -1 when none.
    int indexOfName(std::string_view name) const;
    // The value of that entry; empty when there is none.
    std::string value(std::string_view name) const { return std::string(valueView(name)); }
    std::string_view valueView(std::string_view name) const;

    void append(std::string_view entry);
    void set(int i, std::string_view entry);
    void remove(int i);
    void clear();

    // The rule by which an answer fills the lists: name + separator + value is appended, or, when an
    // entry of that name exists (without regard to case), its value is rewritten keeping its own name
    // part and place; an empty value deletes the entry found. Constant time: an entry deleted this way
    // leaves a gap, and the entries can be read by position again only after compact().
    void addOrUpdate(std::string_view name, std::string_view value);
    // Closes the gaps and gives back the room that deletions, rewrites and growth left over.
    void compact();

private:
    struct Entry {
        std::uint32_t begin;     // in m_text; None for a deleted entry
        std::uint32_t size;      // of the whole entry
        std::uint32_t nameSize;  // bytes before the first separator (all of them when there is none)
        std::uint32_t next;      // the next entry of this name; the last one's leads back to the first
    };
    static constexpr std::uint32_t None = 0xFFFFFFFF;  // no slot or entry; also a dead entry's begin

    // The entries' bytes one after the other, grown by doubling and trimmed by compact().
    struct Text {
        std::unique_ptr<char[]> bytes;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
        const char* data() const { return bytes.get(); }
        // Room for n more bytes at the end, counted in size (the bytes there already may move).
        char* extend(std::size_t n);
        void reallocate(std::size_t capacity);
    };

    std::string_view textOf(const Entry& e) const { return {m_text.data() + e.begin, e.size}; }
    std::string_view nameOf(const Entry& e) const { return {m_text.data() + e.begin, e.nameSize}; }
    const Entry& at(int i) const;
    // The slot of the name's entries (each slot holds the last of them), or None; free, when given,
    // gets the first slot where the name could go.
    std::uint32_t findSlot(std::string_view name, std::uint32_t hash, std::uint32_t* free) const;
    // The same for a name of 1 to 8 bytes given as its word w and folded word f.
    std::uint32_t findShort(std::uint64_t w, std::uint64_t f, std::size_t n, std::uint32_t hash,
                            std::uint32_t* free) const;
    void link(std::uint32_t index);
    // Puts the entry in its name's ring at the slot findSlot gave (or at free when there was none).
    void linkAt(std::uint32_t index, std::uint32_t slot, std::uint32_t free, std::uint32_t hash);
    std::uint32_t hashOf(const Entry& e) const;
    // m_slotCount slots and their tags, all free.
    void allocateIndex(std::size_t slots);
    const unsigned char* tagBytes() const {
        return reinterpret_cast<const unsigned char*>(m_slots.data() + m_slotCount);
    }
    unsigned char* tagBytes() { return reinterpret_cast<unsigned char*>(m_slots.data() + m_slotCount); }
    void makeRoom();
    void resizeIndex(std::size_t slots);
    void unslot(std::size_t slot);
    // relink: the index is built again from the entries (some dead ones may still be linked).
    void pack(bool relink = false);
    void rebuildIndex(std::size_t slots);
    void rewriteValue(Entry& e, std::string_view value);

    char m_separator;
    std::uint32_t m_live = 0;       // entries not deleted
    std::uint32_t m_dead = 0;       // deleted entries still in m_entries
    std::uint32_t m_used = 0;       // slots not None: names with entries
    std::uint32_t m_garbage = 0;    // bytes of m_text no entry uses
    std::uint32_t m_slotCount = 0;  // a power of two, or 0
    Text m_text;
    std::vector<Entry> m_entries;
    // Open addressing: m_slotCount entry numbers, then a tag byte for each slot (0: free).
    std::vector<std::uint32_t> m_slots;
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
