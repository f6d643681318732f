#pragma once
// Makes a folder read-only for real, also for root, for whom permission bits do not count: a tmpfs
// is mounted over it and later remounted read-only where mounting is allowed; otherwise (not root)
// its write bits are taken away. sealed() tells whether files can really no longer be made there.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class ReadOnlyFolder {
public:
    // Mounts an empty tmpfs over the folder (which must be empty), still writable.
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        ::chmod(folder_.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Takes write access away; true when a file can no longer be made in the folder.
    bool seal() {
        if (mounted_) {
            ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        } else {
            ::chmod(folder_.c_str(), 0555);
        }
        const std::string probe = folder_ + "/.probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return sealed_ = true;
        ::close(fd);
        ::unlink(probe.c_str());
        return sealed_ = false;
    }
    bool sealed() const { return sealed_; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool sealed_ = false;
};
