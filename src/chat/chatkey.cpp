// The initial chat key, read from its key file at every connect.
#include "chat/chatline.h"
#include "platform/application.h"
#include "settings/keyfile.h"

bool LoadInitialSessionKey(CipherKeyArray& key, std::string* problem) {
    key.fill(0);
    const std::string path = Application.readPath(ChatKeyFileName);
    std::string reason;
    switch (readKeyFile(path, "chat key file", key, reason)) {
        case KeyFileRead::Read:
            return true;
        case KeyFileRead::Missing:
            reason = "there is no chat key file " + path;
            break;
        case KeyFileRead::Damaged:
            reason += "; put the chat network's key in it";
            break;
        case KeyFileRead::Refused:
            break;
    }
    key.fill(0);
    if (problem) *problem = reason;
    return false;
}
