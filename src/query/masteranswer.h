#pragma once
// Reading of the master service's answer, fed one line at a time as the line-mode connection cuts
// it: the HTTP header, then a body that is either chunked (chunk sizes counted in bytes, a server
// line cut by a chunk boundary joined again) or plain (read line by line). It also holds the bounds
// of one answer. Knows nothing of sockets, so it can be tested and fuzzed on bytes alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace query {

class MasterAnswerReader {
public:
    static constexpr std::uint64_t MaxAnswerBytes = 8 * 1024 * 1024;
    static constexpr std::size_t MaxServerLines = 100000;

    enum class Verdict { Continue, Stop };

    // Starts a new answer.
    void reset() { *this = MasterAnswerReader(); }

    // One line as the connection delivered it, its line end included; `received` is the count of
    // bytes received on the connection so far. `servers` gets the server lines (trimmed) that the
    // line completes: none, one, or two when broken framing lets a held-back line go. Stop: a bound is
    // reached (stopReason() says which), the connection is to be closed and no more lines fed.
    Verdict feed(std::string_view line, std::uint64_t received, std::vector<std::string>& servers);
    // Bytes that arrived without a line (an over-long line being dropped).
    Verdict received(std::uint64_t received);

    // The line end the connection is to cut the next line with.
    const char* lineEnd() const;
    const std::string& stopReason() const { return stopReason_; }

    bool bodyStarted() const { return state_ != State::Header; }
    bool awaitingFirstBodyLine() const { return state_ == State::Header || state_ == State::FirstBodyLine; }
    bool chunked() const { return chunked_; }
    std::size_t serverLines() const { return serverLines_; }

private:
    enum class State { Header, FirstBodyLine, ChunkSize, ChunkData, ChunkEnd, Plain, Done, Stopped };

    using Out = std::vector<std::string>;
    Verdict plainLine(std::string_view line, Out& servers);
    Verdict chunkData(std::string_view line, Out& servers);
    Verdict startChunk(std::uint64_t size, Out& servers);
    // A server line, unless the bound says stop.
    Verdict offer(std::string text, Out& servers);
    Verdict stop(std::string reason);
    // Framing broken: the line held back, then this one, are read line by line from here on.
    Verdict fallBack(std::string_view line, Out& servers);

    State state_ = State::Header;
    bool chunked_ = false;
    bool crLfAgain_ = false;  // a plain body's line "0" brings back CR LF
    std::uint64_t chunkLeft_ = 0;
    std::string carry_;  // the start of a line cut by a chunk boundary
    std::size_t serverLines_ = 0;
    std::string stopReason_;
};

}  // namespace query
