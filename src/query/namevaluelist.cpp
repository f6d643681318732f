#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/text.h"
#include "query/serverclass.h"

namespace {

// Code page 1252 upper-casing as a table: names are folded on every lookup.
const std::array<unsigned char, 256>& foldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = plat::ansiUpperChar(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

std::uint32_t load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Up to 8 bytes of text as one word, reading no byte outside them: short texts as two overlapping
// halves (the bytes they share are the same).
std::uint64_t word(const char* p, std::size_t n) {
    if (n == 8) return load64(p);
    if (n >= 4) return load32(p) | std::uint64_t{load32(p + n - 4)} << (8 * (n - 4));
    if (n == 0) return 0;
    const auto byte = [p](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

// The folding of a word that holds bytes of 0x80 and above, through the table.
[[gnu::noinline]] std::uint64_t foldedByTable(const char* p, std::size_t n) {
    const auto& fold = foldTable();
    std::uint64_t folded = 0;
    for (std::size_t i = 0; i < n; ++i)
        folded |= std::uint64_t{fold[static_cast<unsigned char>(p[i])]} << (8 * i);
    return folded;
}

// Up to 8 bytes of text, folded. Bytes below 0x80 are folded eight at a time (a-z lose 0x20).
// w is word(p, n).
inline std::uint64_t folded(std::uint64_t w, const char* p, std::size_t n) {
    if ((w & Highs) != 0) return foldedByTable(p, n);
    const std::uint64_t fromA = w + (0x80 - 'a') * Ones;
    const std::uint64_t pastZ = w + (0x80 - 'z' - 1) * Ones;
    return w - ((fromA & ~pastZ & Highs) >> 2);
}

inline std::uint64_t foldedWord(const char* p, std::size_t n) { return folded(word(p, n), p, n); }

// One step of the hash: the next folded word mixed in.
inline std::uint64_t mixed(std::uint64_t h, std::uint64_t folded) {
    h = (h ^ folded) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

// The same for a name of 1 to 8 bytes, from its folded word.
inline std::uint32_t shortHash(std::uint64_t folded, std::size_t n) {
    return static_cast<std::uint32_t>(mixed(n * 0x9E3779B97F4A7C15ull, folded));
}

inline std::uint32_t foldedHash(std::string_view name) {
    std::uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < name.size(); i += 8)
        h = mixed(h, foldedWord(name.data() + i, std::min<std::size_t>(8, name.size() - i)));
    return static_cast<std::uint32_t>(h);
}

bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, a.size() - i);
        if (foldedWord(a.data() + i, n) != foldedWord(b.data() + i, n)) return false;
    }
    return true;
}

// A power of two that keeps the index at most three quarters full with n names and one more.
std::size_t slotsFor(std::size_t n) {
    std::size_t slots = 8;
    while (slots * 3 < (n + 1) * 4) slots *= 2;
    return slots;
}

// Bytes before the first separator (never 00), eight at a time.
inline std::uint32_t nameLength(std::string_view text, char separator) {
    const std::uint64_t seps = static_cast<unsigned char>(separator) * Ones;
    for (std::size_t i = 0; i < text.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, text.size() - i);
        const std::uint64_t x = word(text.data() + i, n) ^ seps;  // 00 where a separator is
        const std::uint64_t found = (x - Ones) & ~x & Highs;
        if (found != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            if (at < text.size()) return static_cast<std::uint32_t>(at);
        }
    }
    return static_cast<std::uint32_t>(text.size());
}

bool full(std::size_t used, std::size_t slots) { return (used + 1) * 4 > slots * 3; }

// Names and values are mostly short: copied with a few overlapping loads and stores, reading no byte
// outside the source.
inline void copyBytes(char* to, const char* from, std::size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        const std::uint64_t a = load64(from), b = load64(from + n - 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        const std::uint32_t a = load32(from), b = load32(from + n - 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

inline char* put(char* to, std::string_view text) {
    copyBytes(to, text.data(), text.size());
    return to + text.size();
}

// Room left over by growth is given back in full (a server holds its lists for as long as it is
// registered); a list a little under its room keeps it for the next answer of about the same size.
std::size_t fitted(std::size_t size) { return size; }
bool roomy(std::size_t capacity, std::size_t size) { return capacity > fitted(size) + size / 16 + 1; }

}  // namespace

char* TNameValueList::Text::extend(std::size_t n) {
    if (size + n > capacity) reallocate(std::max<std::size_t>(size + n, std::size_t{capacity} * 2));
    char* end = bytes.get() + size;
    size += static_cast<std::uint32_t>(n);
    return end;
}

void TNameValueList::Text::reallocate(std::size_t room) {
    std::unique_ptr<char[]> moved(room ? new char[room] : nullptr);
    if (size) std::memcpy(moved.get(), bytes.get(), size);
    bytes = std::move(moved);
    capacity = static_cast<std::uint32_t>(room);
}

const TNameValueList::Entry& TNameValueList::at(int i) const {
    if (m_dead != 0) throw std::logic_error("TNameValueList read by position before compact()");
    return m_entries.at(static_cast<std::size_t>(i));
}

std::string_view TNameValueList::entry(int i) const { return textOf(at(i)); }

std::string_view TNameValueList::nameView(int i) const { return nameOf(at(i)); }

std::string_view TNameValueList::valueView(int i) const {
    const Entry& e = at(i);
    return e.nameSize < e.size ? textOf(e).substr(e.nameSize + 1) : std::string_view();
}

std::vector<std::string> TNameValueList::entries() const {
    std::vector<std::string> all;
    all.reserve(m_live);
    for (int i = 0; i < count(); ++i) all.emplace_back(entry(i));
    return all;
}

namespace {

// A slot's tag: seven bits of its name's hash and one that is never 0, which marks a free slot. A
// probe reads the names of the slots whose tags match, about one in 128 of the others.
inline unsigned char tagOf(std::uint32_t hash) { return static_cast<unsigned char>(hash >> 25 | 0x80); }

}  // namespace

std::uint32_t TNameValueList::hashOf(const Entry& e) const { return foldedHash(nameOf(e)); }

void TNameValueList::allocateIndex(std::size_t slots) {
    // The slots' entry numbers, then their tags, in one block of just that size.
    const std::size_t words = slots + slots / 4;
    if (m_slots.size() == words)
        std::fill(m_slots.begin(), m_slots.end(), 0);
    else
        std::vector<std::uint32_t>(words, 0).swap(m_slots);
    m_slotCount = static_cast<std::uint32_t>(slots);
}

inline std::uint32_t TNameValueList::findSlot(std::string_view name, std::uint32_t hash,
                                              std::uint32_t* free) const {
    if (m_slotCount == 0) return None;
    const std::size_t mask = m_slotCount - 1;
    const unsigned char* tags = tagBytes();
    const unsigned char tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (tags[i] == 0) {
            if (free) *free = static_cast<std::uint32_t>(i);
            return None;
        }
        if (tags[i] == tag && sameFolded(nameOf(m_entries[m_slots[i]]), name))
            return static_cast<std::uint32_t>(i);
    }
}

int TNameValueList::indexOfName(std::string_view name) const {
    if (m_dead != 0) throw std::logic_error("TNameValueList read by position before compact()");
    const std::uint32_t slot = findSlot(name, foldedHash(name), nullptr);
    return slot == None ? -1 : static_cast<int>(m_entries[m_slots[slot]].next);
}

std::string_view TNameValueList::valueView(std::string_view name) const {
    const std::uint32_t slot = findSlot(name, foldedHash(name), nullptr);
    if (slot == None) return {};
    const Entry& e = m_entries[m_entries[m_slots[slot]].next];
    return e.nameSize < e.size ? textOf(e).substr(e.nameSize + 1) : std::string_view();
}

void TNameValueList::link(std::uint32_t index) {
    std::uint32_t free = None;
    const std::uint32_t hash = hashOf(m_entries[index]);
    const std::uint32_t slot = findSlot(nameOf(m_entries[index]), hash, &free);
    linkAt(index, slot, free, hash);
}

void TNameValueList::linkAt(std::uint32_t index, std::uint32_t slot, std::uint32_t free, std::uint32_t hash) {
    Entry& e = m_entries[index];
    if (slot == None) {
        e.next = index;
        ++m_used;
        m_slots[free] = index;
        tagBytes()[free] = tagOf(hash);
        return;
    }
    // The entries of a name form a ring in list order; the slot names the last.
    Entry& last = m_entries[m_slots[slot]];
    e.next = last.next;
    last.next = index;
    m_slots[slot] = index;
}

inline std::uint32_t TNameValueList::findShort(std::uint64_t w, std::uint64_t f, std::size_t n,
                                               std::uint32_t hash, std::uint32_t* free) const {
    const std::size_t mask = m_slotCount - 1;
    const unsigned char* tags = tagBytes();
    const unsigned char tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (tags[i] == 0) {
            *free = static_cast<std::uint32_t>(i);
            return None;
        }
        if (tags[i] != tag) continue;
        const Entry& e = m_entries[m_slots[i]];
        if (e.nameSize != n) continue;
        // The same bytes, or the same once folded.
        const char* other = m_text.data() + e.begin;
        const std::uint64_t v = word(other, n);
        if (v == w || folded(v, other, n) == f) return static_cast<std::uint32_t>(i);
    }
}

void TNameValueList::rebuildIndex(std::size_t slots) {
    allocateIndex(slots);
    m_used = 0;
    for (std::uint32_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].begin != None) link(i);
}

void TNameValueList::resizeIndex(std::size_t slots) {
    // Each slot moves with its tag, the last entry of its name with the ring behind it: no name is
    // compared again.
    std::vector<std::uint32_t> old;
    old.swap(m_slots);
    const std::size_t oldCount = m_slotCount;
    const auto* oldTags = reinterpret_cast<const unsigned char*>(old.data() + oldCount);
    allocateIndex(slots);
    unsigned char* tags = tagBytes();
    const std::size_t mask = slots - 1;
    for (std::size_t j = 0; j < oldCount; ++j) {
        if (oldTags[j] == 0) continue;
        std::size_t i = hashOf(m_entries[old[j]]) & mask;
        while (tags[i] != 0) i = (i + 1) & mask;
        m_slots[i] = old[j];
        tags[i] = oldTags[j];
    }
}

void TNameValueList::makeRoom() {
    if (full(m_used, m_slotCount)) resizeIndex(slotsFor(m_used + 1));
}

void TNameValueList::unslot(std::size_t i) {
    // Linear probing without tombstones: the slots after the freed one move back where their names
    // can still be found.
    const std::size_t mask = m_slotCount - 1;
    unsigned char* tags = tagBytes();
    for (std::size_t j = (i + 1) & mask; tags[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = hashOf(m_entries[m_slots[j]]) & mask;
        if (((j - home) & mask) < ((j - i) & mask)) continue;
        m_slots[i] = m_slots[j];
        tags[i] = tags[j];
        i = j;
    }
    tags[i] = 0;
    --m_used;
}

void TNameValueList::append(std::string_view entry) {
    makeRoom();
    const auto begin = m_text.size;
    const auto size = static_cast<std::uint32_t>(entry.size());
    const auto nameSize = nameLength(entry, m_separator);
    const std::string text(entry);  // entry may be a view of this list
    put(m_text.extend(text.size()), text);
    m_entries.push_back(Entry{begin, size, nameSize, 0});
    ++m_live;
    link(static_cast<std::uint32_t>(m_entries.size() - 1));
}

void TNameValueList::rewriteValue(Entry& e, std::string_view value) {
    const std::uint32_t size = e.nameSize + 1 + static_cast<std::uint32_t>(value.size());
    if (size <= e.size) {
        // The separator is there already; the new value fits in the old one's room.
        copyBytes(m_text.bytes.get() + e.begin + e.nameSize + 1, value.data(), value.size());
        m_garbage += e.size - size;
        e.size = size;
        return;
    }
    const std::uint32_t begin = m_text.size;
    char* out = m_text.extend(size);  // the own name is copied from where it has moved to
    std::memcpy(out, m_text.data() + e.begin, e.nameSize);
    out[e.nameSize] = m_separator;
    put(out + e.nameSize + 1, value);
    m_garbage += e.size;
    e.begin = begin;
    e.size = size;
}

void TNameValueList::addOrUpdate(std::string_view name, std::string_view value) {
    makeRoom();
    std::uint32_t hash = 0;
    std::uint32_t partHash = 0;  // of the part before the separator, when the name holds one
    bool partFound = false;      // its slot, or the free one for it, looked up already
    std::uint32_t partSlot = None;
    std::uint32_t partFree = None;
    std::uint32_t nameSize;
    std::uint32_t slot = None;
    std::uint32_t free = None;
    if (name.size() - 1 < 8) {
        // Most names are short: one word gives the separator test, the folding, the hash and the
        // comparisons, as nameLength, foldedHash and sameFolded would compute them.
        const std::size_t n = name.size();
        const std::uint64_t w = word(name.data(), n);
        const std::uint64_t x = w ^ (static_cast<unsigned char>(m_separator) * Ones);
        const std::uint64_t seps = (x - Ones) & ~x & Highs;
        nameSize = seps ? std::min<std::uint32_t>(static_cast<std::uint32_t>(std::countr_zero(seps)) / 8,
                                                  static_cast<std::uint32_t>(n))
                        : static_cast<std::uint32_t>(n);
        const std::uint64_t f = folded(w, name.data(), n);
        hash = shortHash(f, n);
        // The part before a separator is folded already: its low bytes.
        if (nameSize < n)
            partHash = nameSize == 0 ? foldedHash({})
                                     : shortHash(f & (~std::uint64_t{0} >> (64 - 8 * nameSize)), nameSize);
        slot = findShort(w, f, n, hash, &free);
        if (slot == None && nameSize < n && nameSize > 0) {
            const std::uint64_t part = ~std::uint64_t{0} >> (64 - 8 * nameSize);
            partSlot = findShort(w & part, f & part, nameSize, partHash, &partFree);
            partFound = true;
        }
    } else {
        nameSize = nameLength(name, m_separator);
        hash = foldedHash(name);
        // Looked up as a whole even when it holds the separator: upper-casing can make it equal a
        // name without one (0xFF, 0x9F).
        slot = findSlot(name, hash, &free);
    }
    if (slot == None) {
        const std::uint32_t begin = m_text.size;
        char* out = put(m_text.extend(name.size() + 1 + value.size()), name);
        *out = m_separator;
        put(out + 1, value);
        const auto index = static_cast<std::uint32_t>(m_entries.size());
        ++m_live;
        if (nameSize < name.size()) {
            // Its name is only the part before the separator.
            m_entries.push_back(Entry{begin, m_text.size - begin, nameSize, index});
            if (partFound)
                linkAt(index, partSlot, partFree, partHash);
            else
                link(index);
        } else {
            m_entries.push_back(Entry{begin, m_text.size - begin, nameSize, index});
            linkAt(index, None, free, hash);
        }
        return;
    }
    Entry& last = m_entries[m_slots[slot]];
    const std::uint32_t firstIndex = last.next;
    Entry& first = m_entries[firstIndex];
    if (!value.empty()) {
        rewriteValue(first, value);
        return;
    }
    // Deleted: the next entry of that name, if any, is now the first one.
    if (firstIndex == m_slots[slot])
        unslot(slot);
    else
        last.next = first.next;
    --m_live;
    if (firstIndex + 1 == m_entries.size()) {
        // The entry added last leaves no gap (and gives its bytes back when they are the last too).
        if (first.begin + first.size == m_text.size)
            m_text.size = first.begin;
        else
            m_garbage += first.size;
        m_entries.pop_back();
        return;
    }
    m_garbage += first.size;
    first.begin = None;
    ++m_dead;
}

void TNameValueList::set(int i, std::string_view entry) {
    const std::string text(entry);  // entry may be a view of this list
    at(i);
    Entry& e = m_entries[static_cast<std::size_t>(i)];
    const std::string oldName(nameOf(e));
    const auto nameSize = nameLength(text, m_separator);
    const std::string_view name(text.data(), nameSize);
    m_garbage += e.size;
    e.begin = m_text.size;
    e.size = static_cast<std::uint32_t>(text.size());
    e.nameSize = nameSize;
    put(m_text.extend(text.size()), text);
    if (!sameFolded(oldName, name)) rebuildIndex(m_slotCount);
}

void TNameValueList::remove(int i) {
    if (i < 0 || i >= count()) throw std::out_of_range("TNameValueList::remove");
    at(i);
    Entry& e = m_entries[static_cast<std::size_t>(i)];
    m_garbage += e.size;
    e.begin = None;
    --m_live;
    ++m_dead;
    pack(true);  // the entry is still in its name's ring
}

void TNameValueList::pack(bool relink) {
    Text text;
    text.reallocate(m_text.size - m_garbage);
    std::vector<Entry> entries;
    entries.reserve(m_live);
    for (Entry& e : m_entries) {
        if (e.begin == None) continue;
        entries.push_back(Entry{text.size, e.size, e.nameSize, e.next});
        put(text.extend(e.size), textOf(e));
        e.begin = static_cast<std::uint32_t>(entries.size() - 1);  // where it went
    }
    if (!relink) {
        // The rings and the slots hold live entries only: they follow them to their new places.
        for (Entry& e : entries) e.next = m_entries[e.next].begin;
        const unsigned char* tags = tagBytes();
        for (std::size_t i = 0; i < m_slotCount; ++i)
            if (tags[i] != 0) m_slots[i] = m_entries[m_slots[i]].begin;
    }
    m_text = std::move(text);
    m_entries.swap(entries);
    m_dead = 0;
    m_garbage = 0;
    if (relink)
        rebuildIndex(slotsFor(m_live + 1));
    else if (slotsFor(m_live + 1) != m_slotCount)
        resizeIndex(slotsFor(m_live + 1));
}

void TNameValueList::compact() {
    if (m_dead != 0 || m_garbage != 0) {
        pack();
        return;
    }
    if (roomy(m_text.capacity, m_text.size)) m_text.reallocate(fitted(m_text.size));
    if (roomy(m_entries.capacity(), m_entries.size())) {
        std::vector<Entry> entries;
        entries.reserve(fitted(m_entries.size()));
        entries.assign(m_entries.begin(), m_entries.end());
        m_entries.swap(entries);
    }
    if (m_slotCount > 2 * slotsFor(m_live)) resizeIndex(slotsFor(m_live));
}

void TNameValueList::clear() {
    m_text.size = 0;
    m_entries.clear();
    std::fill_n(tagBytes(), m_slotCount, 0);
    m_live = m_dead = m_used = m_garbage = 0;
}
