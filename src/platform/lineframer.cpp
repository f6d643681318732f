#include "platform/lineframer.h"

#include <algorithm>

namespace plat {

void LineFramer::append(std::string_view bytes) {
    if (dropping_ || pos_ > 0) {
        // Keep the buffer small: drop what has been read before adding more.
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    buffer_.append(bytes);
}

void LineFramer::clear() {
    buffer_.clear();
    pos_ = 0;
    dropping_ = false;
}

void LineFramer::consume(std::size_t count) {
    pos_ += count;
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    } else if (pos_ >= cap_) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
}

// Passes over the rest of a dropped line; true once its line end has gone too.
bool LineFramer::skipDropped(std::string_view lineEnd, std::size_t& skipped) {
    const std::string_view rest = std::string_view(buffer_).substr(pos_);
    const std::size_t end = rest.find(lineEnd);
    if (end != std::string_view::npos) {
        skipped = end + lineEnd.size();
        consume(skipped);
        dropping_ = false;
        return true;
    }
    // The line end may be cut between two arrivals: keep what could be its start.
    const std::size_t keep = std::min(rest.size(), lineEnd.size() - 1);
    skipped = rest.size() - keep;
    consume(skipped);
    return false;
}

LineFramer::Take LineFramer::next(std::string_view lineEnd, bool atEnd, std::string& piece) {
    piece.clear();
    if (lineEnd.empty()) {
        dropping_ = false;
        const std::size_t take = std::min(buffered(), cap_);
        if (take == 0) return Take::None;
        piece.assign(buffer_, pos_, take);
        consume(take);
        return Take::Line;
    }
    if (dropping_) {
        std::size_t skipped = 0;
        if (!skipDropped(lineEnd, skipped)) {
            if (atEnd) clear();
            return skipped > 0 ? Take::Skipped : Take::None;
        }
    }
    const std::size_t available = buffered();
    if (available == 0) return Take::None;
    // Only a line end that ends within the cap counts.
    const std::string_view window = std::string_view(buffer_).substr(pos_, cap_);
    const std::size_t end = window.find(lineEnd);
    if (end != std::string_view::npos && end + lineEnd.size() <= cap_) {
        piece.assign(buffer_, pos_, end + lineEnd.size());
        consume(end + lineEnd.size());
        return Take::Line;
    }
    if (available >= cap_) {
        dropping_ = true;
        consume(std::min(available, cap_) - std::min(available, lineEnd.size() - 1));
        return Take::Dropped;
    }
    if (atEnd) {
        piece.assign(buffer_, pos_, available);
        consume(available);
        return Take::Line;
    }
    return Take::None;
}

}  // namespace plat
