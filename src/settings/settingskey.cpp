#include "settings/settingskey.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/exceptions.h"
#include "settings/keyfile.h"

namespace {

std::string keyFilePath(const std::string& folder) {
    if (folder.empty()) return SettingsKeyFileName;
    if (folder.back() == '/') return folder + SettingsKeyFileName;
    return folder + "/" + SettingsKeyFileName;
}

std::string folderOf(const std::string& folder) { return folder.empty() ? "." : folder; }

std::string errnoText(int code) { return std::strerror(code); }

// Closes a descriptor when it leaves scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool readAll(int fd, unsigned char* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(fd, buffer + got, capacity - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, buffer + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The key in the file, or false when there is no file. A file that is there but unusable throws, and
// is left as it is: the password stored under its key would be lost with it.
bool readSettingsKeyFile(const std::string& path, CipherKeyArray& key) {
    std::string problem;
    switch (readKeyFile(path, "settings key file", key, problem)) {
        case KeyFileRead::Read:
            return true;
        case KeyFileRead::Missing:
            return false;
        case KeyFileRead::Damaged:
            problem +=
                ". It is left as it is; remove it to make a new key (the stored password must then "
                "be entered again)";
            break;
        case KeyFileRead::Refused:
            problem += ". It is left as it is; until then the stored password cannot be read";
            break;
    }
    problem[0] = 'T';  // "the settings key file ..." begins the sentence
    throw EInOutError(problem);
}

void syncFolder(const std::string& folder) {
    Fd dir(::open(folderOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
}

// Writes the key under a temporary name and links it into place; false when another process put a
// key file there first.
bool createKeyFile(const std::string& folder, const std::string& path, const CipherKeyArray& key) {
    std::string temp = path + ".XXXXXX";
    // mkostemp opens with O_CREAT | O_EXCL and mode 0600.
    Fd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.fd < 0)
        throw EInOutError("Unable to create the settings key file " + path + ": " + errnoText(errno));

    auto fail = [&](const std::string& what) {
        const int code = errno;
        ::unlink(temp.c_str());
        throw EInOutError(what + " the settings key file " + path + ": " + errnoText(code));
    };
    if (::fchmod(file.fd, S_IRUSR | S_IWUSR) != 0) fail("Unable to protect");
    if (!writeAll(file.fd, key.data(), key.size()) || ::fsync(file.fd) != 0) fail("Unable to write");

    // link() never replaces an existing file, unlike rename().
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        syncFolder(folder);
        return true;
    }
    if (errno == EEXIST) {
        ::unlink(temp.c_str());
        return false;
    }
    // A file system without hard links: rename, which is still atomic for the reader.
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("Unable to write");
    syncFolder(folder);
    return true;
}

}  // namespace

void systemRandomBytes(unsigned char* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::getrandom(buffer + done, length - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOSYS) break;
        throw EInOutError("Unable to read random bytes: " + errnoText(errno));
    }
    if (done == length) return;

    Fd urandom(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    std::size_t got = 0;
    if (urandom.fd < 0 || !readAll(urandom.fd, buffer + done, length - done, got) || got != length - done)
        throw EInOutError("Unable to read random bytes from /dev/urandom");
}

CipherKeyArray makeSettingsKey(const RandomSource& source) {
    CipherKeyArray key{};
    std::size_t filled = 0;
    unsigned char draw[64];
    // A source that keeps giving zeros is broken; stop rather than spin.
    for (int round = 0; filled < key.size(); ++round) {
        if (round == 100) throw EInOutError("The random source gives no usable bytes for the settings key");
        source(draw, sizeof draw);
        for (unsigned char b : draw) {
            if (b != 0 && filled < key.size()) key[filled++] = b;
        }
    }
    std::fill(std::begin(draw), std::end(draw), 0);
    return key;
}

CipherKeyArray loadOrCreateSettingsKey(const std::string& folder, const RandomSource& source) {
    const std::string path = keyFilePath(folder);
    CipherKeyArray key{};
    if (readSettingsKeyFile(path, key)) return key;

    key = makeSettingsKey(source);
    if (createKeyFile(folder, path, key)) return key;
    // Another process made the key file between our look and our link: its key is the one in force.
    if (readSettingsKeyFile(path, key)) return key;
    throw EInOutError("Unable to read the settings key file " + path);
}
