#include "statuslog/logfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "statuslog/timestamp.h"

namespace statuslog {
namespace {

constexpr const char* LogSuffix = ".log";
constexpr std::size_t HashLength = 16;
// The log file's name and its temporary name (the name, "." and the temporary suffix) fit NAME_MAX.
constexpr std::size_t MaxSafeName = NAME_MAX - 1 - plat::TempSuffixLength - 4;

bool appendToFile(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == data.size();
}

}  // namespace

std::string formatLogLine(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return "[" + longTimeText(local) + "] " + text;
}

std::string fileSafeName(const std::string& name) {
    std::string safe = name;
    for (char& c : safe) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    }
    if (safe.size() <= MaxSafeName) return safe;
    // FNV-1a over the whole name as given.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char tail[HashLength + 2];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    return safe.substr(0, MaxSafeName - HashLength - 1) + tail;
}

std::string logFileName(const std::string& channelName) { return fileSafeName(channelName) + LogSuffix; }

void saveChannelLog(TChannel& channel, const std::string& folder) {
    const std::string fileName = logFileName(channel.Name);
    const std::string path = folder + fileName;
    const TChannel*& writer = channel.Master->LogFileWriter[fileName];
    const bool holdsTheRest = writer == &channel && channel.FileLines + 1 == channel.Log.size();
    // The file is the channel's once anything is written to it, even if the write below fails: the
    // next line then rewrites it whole.
    writer = &channel;
    channel.FileLines = 0;
    if (holdsTheRest && appendToFile(path, channel.Log.back() + "\r\n")) {
        channel.FileLines = channel.Log.size();
        return;
    }
    plat::replaceFile(path, plat::joinLinesCrLf(channel.Log));
    channel.FileLines = channel.Log.size();
}

}  // namespace statuslog
