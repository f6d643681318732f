#pragma once
// The NOTICE lines for datagrams from senders that are not registered, held to a rate a flood cannot
// push the log past: one line per sender address and port a second, and 20 a second in all. The
// datagrams left out are counted in one line written within a second of the last of them.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/timer.h"

namespace query {

class StrangerNotices {
public:
    static constexpr std::int64_t WindowMs = 1000;
    static constexpr std::size_t MaxPerWindow = 20;

    // `write` puts one line into the log.
    explicit StrangerNotices(std::function<void(const std::string&)> write);

    // A datagram from ipText:portText (the sender's address and port in host order).
    void reply(std::uint32_t ip, std::uint16_t port, const std::string& ipText, const std::string& portText);
    // Left out and not yet reported.
    std::uint64_t discarded() const { return discarded_; }

private:
    void report();

    std::function<void(const std::string&)> write_;
    std::unordered_map<std::uint64_t, std::int64_t> lastBySender_;  // when each sender's line went out
    std::deque<std::int64_t> recent_;                               // the lines of the last window
    std::uint64_t discarded_ = 0;
    TTimer reportTimer_;
};

}  // namespace query
