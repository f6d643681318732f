#include "query/strangernotices.h"

#include <utility>

#include "platform/eventloop.h"
#include "platform/text.h"

namespace query {

StrangerNotices::StrangerNotices(std::function<void(const std::string&)> write) : write_(std::move(write)) {
    reportTimer_.setInterval(static_cast<std::uint32_t>(WindowMs));
    reportTimer_.OnTimer = [this] { report(); };
}

void StrangerNotices::reply(std::uint32_t ip, std::uint16_t port, const std::string& ipText,
                            const std::string& portText) {
    const std::int64_t now = EventLoop::current().now();
    while (!recent_.empty() && now - recent_.front() >= WindowMs) recent_.pop_front();
    const std::uint64_t sender = (static_cast<std::uint64_t>(ip) << 16) | port;
    const auto last = lastBySender_.find(sender);
    const bool senderQuiet = last == lastBySender_.end() || now - last->second >= WindowMs;
    if (!senderQuiet || recent_.size() >= MaxPerWindow) {
        ++discarded_;
        // Started once: the count goes out within a second of any datagram it holds.
        reportTimer_.setEnabled(true);
        return;
    }
    // Only senders of the last second matter, and no more than MaxPerWindow of them were let through.
    if (lastBySender_.size() > 4 * MaxPerWindow) {
        std::erase_if(lastBySender_, [now](const auto& entry) { return now - entry.second >= WindowMs; });
    }
    lastBySender_[sender] = now;
    recent_.push_back(now);
    write_("NOTICE: Reply from server not in ServerManager: " + ipText + ":" + portText +
           ", info discarded.");
}

void StrangerNotices::report() {
    reportTimer_.setEnabled(false);
    if (discarded_ == 0) return;
    const std::uint64_t count = std::exchange(discarded_, 0);
    write_("NOTICE: " + plat::intToStr(static_cast<long long>(count)) +
           " further replies from servers not in ServerManager discarded.");
}

}  // namespace query
