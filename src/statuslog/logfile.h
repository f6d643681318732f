#pragma once
// The log line and the channels' log files.
#include <string>

#include "statuslog/channel.h"

namespace statuslog {

// "[" + the time of day + "] " + text.
std::string formatLogLine(const std::string& text);

// The channel name as a file name in the executable's folder: every byte a file name may not hold
// (path separators, ":", "*", "?", the double quote, "<", ">", "|" and the control bytes) becomes "_",
// so no other folder is ever named. A name too long for its log file and that file's temporary name
// to fit the file system's name limit keeps a prefix and gets a hash of the whole name, so two long
// names that differ only past the cut still name two files.
std::string fileSafeName(const std::string& name);

// The channel's log file name: the file-safe name and ".log".
std::string logFileName(const std::string& channelName);

// Brings the channel's log file in line with its Log after a new line: appends that line when the
// file already holds the rest of this channel's log, else rewrites the file whole. Throws
// EInOutError when the file cannot be written.
void saveChannelLog(TChannel& channel, const std::string& folder);

}  // namespace statuslog
