// The initial chat key, read from its key file at every connect.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "chat/chatline.h"
#include "platform/application.h"

namespace {

// Reads the key into key; the reason when it cannot.
std::string readChatKey(const std::string& path, CipherKeyArray& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return "there is no chat key file " + path;
        return "the chat key file " + path + " cannot be read: " + std::strerror(errno);
    }
    struct stat st {};
    std::string problem;
    // One byte more than a key, so that a longer file shows up.
    unsigned char buffer[std::tuple_size_v<CipherKeyArray> + 1] = {};
    std::size_t got = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "the chat key file " + path + " is not a regular file";
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Anyone who can read it can read the chat; anyone who can write it can choose its key.
        problem =
            "the chat key file " + path + " is open to other users; it must be readable by its owner only";
    } else {
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = "the chat key file " + path + " cannot be read: " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (problem.empty() && (got != key.size() || std::find(buffer, buffer + got, 0) != buffer + got))
            problem = "the chat key file " + path + " must hold 56 bytes, none of them zero";
    }
    ::close(fd);
    if (problem.empty()) std::copy(buffer, buffer + key.size(), key.begin());
    std::fill(std::begin(buffer), std::end(buffer), 0);
    return problem;
}

}  // namespace

bool LoadInitialSessionKey(CipherKeyArray& key, std::string* problem) {
    key.fill(0);
    const std::string reason = readChatKey(Application.readPath(ChatKeyFileName), key);
    if (reason.empty()) return true;
    key.fill(0);
    if (problem) *problem = reason;
    return false;
}
