#pragma once
// Reading a secret key file. The settings key (kalvoren.key) and the initial chat key (kelvor.key)
// are both 56 non-zero bytes in a file that is the user's own and private to the user.
#include <string>

#include "settings/encryptedvalue.h"

enum class KeyFileRead {
    Read,     // key holds the file's 56 bytes
    Missing,  // there is no such file
    Refused,  // the file is unsafe or cannot be read
    Damaged,  // the file is safe but does not hold 56 bytes, none of them zero
};

// Reads the key file at path into key. The file is opened without following a symbolic link and
// without waiting, so a FIFO or a device never blocks, and it is refused unless it is a regular file
// owned by the user, with no group or other permission bit; only then is it read. Refused and
// Damaged put into problem what is wrong, naming the file as "the " + what + " " + path; for Refused
// it also says how to mend it. The file is never changed, and key is written only on Read.
KeyFileRead readKeyFile(const std::string& path, const std::string& what, CipherKeyArray& key,
                        std::string& problem);
