#include "query/masteranswer.h"

#include <utility>

#include "platform/text.h"

namespace query {
namespace {

constexpr const char* CrLf = "\r\n";
constexpr const char* Lf = "\n";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A chunk-size line: hexadecimal digits, then nothing or ";" and chunk extensions. The size is held
// at a ceiling past any answer's bound.
bool chunkSize(std::string_view line, std::uint64_t& size) {
    constexpr std::uint64_t Ceiling = MasterAnswerReader::MaxAnswerBytes + 1;
    std::size_t digits = 0;
    size = 0;
    for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
        size = size >= Ceiling ? Ceiling : size * 16 + static_cast<std::uint64_t>(hexValue(line[digits]));
    }
    return digits > 0 && (digits == line.size() || line[digits] == ';');
}

}  // namespace

const char* MasterAnswerReader::lineEnd() const {
    if (state_ == State::Header || state_ == State::Done || crLfAgain_) return CrLf;
    return Lf;
}

MasterAnswerReader::Verdict MasterAnswerReader::stop(std::string reason) {
    state_ = State::Stopped;
    stopReason_ = std::move(reason);
    return Verdict::Stop;
}

MasterAnswerReader::Verdict MasterAnswerReader::received(std::uint64_t received) {
    if (state_ == State::Stopped) return Verdict::Stop;
    if (received > MaxAnswerBytes) {
        return stop("Master list cut: more than " + plat::intToStr(static_cast<long long>(MaxAnswerBytes)) +
                    " bytes received");
    }
    return Verdict::Continue;
}

MasterAnswerReader::Verdict MasterAnswerReader::offer(std::string text, Out& servers) {
    if (serverLines_ == MaxServerLines) {
        return stop("Master list cut: more than " + plat::intToStr(static_cast<long long>(MaxServerLines)) +
                    " server lines");
    }
    ++serverLines_;
    servers.push_back(std::move(text));
    return Verdict::Continue;
}

MasterAnswerReader::Verdict MasterAnswerReader::feed(std::string_view line, std::uint64_t received,
                                                     Out& servers) {
    servers.clear();
    if (this->received(received) == Verdict::Stop) return Verdict::Stop;
    switch (state_) {
        case State::Header:
            // The first empty line ends the header; body lines end at LF.
            if (plat::trim(line).empty()) state_ = State::FirstBodyLine;
            return Verdict::Continue;
        case State::FirstBodyLine: {
            const std::string text = plat::trim(line);
            if (text.empty()) return Verdict::Continue;
            std::uint64_t size = 0;
            if (chunkSize(text, size)) {
                chunked_ = true;
                return startChunk(size, servers);
            }
            // Not chunked: this line is already the first server line.
            state_ = State::Plain;
            return plainLine(line, servers);
        }
        case State::ChunkSize: {
            const std::string text = plat::trim(line);
            std::uint64_t size = 0;
            if (!chunkSize(text, size)) return fallBack(line, servers);
            return startChunk(size, servers);
        }
        case State::ChunkData:
            return chunkData(line, servers);
        case State::ChunkEnd:
            if (line == CrLf) {
                state_ = State::ChunkSize;
                return Verdict::Continue;
            }
            return fallBack(line, servers);
        case State::Plain:
            return plainLine(line, servers);
        case State::Done:
            return Verdict::Continue;  // the trailer after the last chunk
        case State::Stopped:
            return Verdict::Stop;
    }
    return Verdict::Continue;
}

MasterAnswerReader::Verdict MasterAnswerReader::startChunk(std::uint64_t size, Out& servers) {
    if (size > 0) {
        chunkLeft_ = size;
        state_ = State::ChunkData;
        return Verdict::Continue;
    }
    // The last chunk: a line it left without a line end is whole now.
    state_ = State::Done;
    return plainLine(std::exchange(carry_, std::string()), servers);
}

MasterAnswerReader::Verdict MasterAnswerReader::chunkData(std::string_view line, Out& servers) {
    if (line.size() <= chunkLeft_) {
        chunkLeft_ -= line.size();
        if (chunkLeft_ == 0) state_ = State::ChunkEnd;
        std::string whole = std::exchange(carry_, std::string());
        whole.append(line);
        return plainLine(whole, servers);
    }
    // The chunk ends inside this line: its CR LF must follow, then the next size line.
    const std::string_view data = line.substr(0, static_cast<std::size_t>(chunkLeft_));
    const std::string_view rest = line.substr(static_cast<std::size_t>(chunkLeft_));
    if (rest != CrLf) return fallBack(line, servers);
    carry_.append(data);
    chunkLeft_ = 0;
    state_ = State::ChunkSize;
    return Verdict::Continue;
}

MasterAnswerReader::Verdict MasterAnswerReader::fallBack(std::string_view line, Out& servers) {
    state_ = State::Plain;
    if (plainLine(std::exchange(carry_, std::string()), servers) == Verdict::Stop) return Verdict::Stop;
    return plainLine(line, servers);
}

MasterAnswerReader::Verdict MasterAnswerReader::plainLine(std::string_view line, Out& servers) {
    std::string text = plat::trim(line);
    if (text == "0" && state_ == State::Plain) {
        crLfAgain_ = true;
        return Verdict::Continue;
    }
    // A line without a colon names no server: the text of a plain body, an error page.
    if (text.find(':') == std::string::npos) return Verdict::Continue;
    return offer(std::move(text), servers);
}

}  // namespace query
