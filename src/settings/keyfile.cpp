#include "settings/keyfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

KeyFileRead readKeyFile(const std::string& path, const std::string& what, CipherKeyArray& key,
                        std::string& problem) {
    const std::string file = "the " + what + " " + path;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return KeyFileRead::Missing;
        problem = errno == ELOOP ? file + " is a symbolic link; put the key file itself in its place"
                                 : file + " cannot be read: " + std::strerror(errno);
        return KeyFileRead::Refused;
    }
    struct stat st {};
    KeyFileRead result = KeyFileRead::Refused;
    // One byte more than a key, so that a longer file shows up as damaged.
    unsigned char buffer[std::tuple_size_v<CipherKeyArray> + 1] = {};
    std::size_t got = 0;
    if (::fstat(fd, &st) != 0) {
        problem = file + " cannot be read: " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = file + " is not a regular file; put the key file itself in its place";
    } else if (st.st_uid != ::geteuid()) {
        // Its owner could change it at any time, or read it.
        problem = file + " belongs to another user; make it the own file of the user who runs the program";
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Anyone who can read it can read what it guards; anyone who can write it can choose the key.
        problem = file +
                  " is open to other users; make it readable and writable by its owner only (chmod 600 " +
                  path + ")";
    } else {
        result = KeyFileRead::Read;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = file + " cannot be read: " + std::strerror(errno);
                result = KeyFileRead::Refused;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (result == KeyFileRead::Read &&
            (got != key.size() || std::find(buffer, buffer + got, 0) != buffer + got)) {
            problem = file + " is damaged: it must hold 56 bytes, none of them zero";
            result = KeyFileRead::Damaged;
        }
    }
    ::close(fd);
    if (result == KeyFileRead::Read) std::copy(buffer, buffer + key.size(), key.begin());
    std::fill(std::begin(buffer), std::end(buffer), 0);
    return result;
}
