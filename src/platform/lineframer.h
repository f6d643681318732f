#pragma once
// Cuts a byte stream into lines for the TCP line mode. Bytes go in as they arrive; lines come out one
// at a time, each with its line end, cut with the line end given for that line (it may change between
// two lines). A line whose end does not come within the cap is dropped whole, up to and including its
// line end, so it never turns into several lines. Without a line end the buffered bytes come out in
// pieces of at most the cap.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

class LineFramer {
public:
    enum class Take {
        None,     // nothing complete yet
        Line,     // `piece` holds the next line (or piece)
        Dropped,  // an over-long line starts to be dropped; nothing in `piece`
        Skipped,  // more bytes of the line being dropped were passed over
    };

    explicit LineFramer(std::size_t cap) : cap_(cap) {}

    void append(std::string_view bytes);
    // The next line with `lineEnd` in force. With `atEnd` (the stream has ended cleanly) a last line
    // without its line end comes out too; a line being dropped never does.
    Take next(std::string_view lineEnd, bool atEnd, std::string& piece);
    // Forgets everything buffered and any line being dropped.
    void clear();

    std::size_t cap() const { return cap_; }
    std::size_t buffered() const { return buffer_.size() - pos_; }
    bool dropping() const { return dropping_; }

private:
    void consume(std::size_t count);
    bool skipDropped(std::string_view lineEnd, std::size_t& skipped);

    std::size_t cap_;
    std::string buffer_;  // unread bytes start at pos_
    std::size_t pos_ = 0;
    bool dropping_ = false;
};

}  // namespace plat
