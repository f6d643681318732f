#pragma once
// Texts and keys of the server rows, shared by the list operations of TcMainForm, the tests and the
// benchmarks.
#include <cstdint>
#include <string>
#include <utility>

class TServerClass;
class TListItem;

// The server row's columns: the caption is column 0, sub-item i is column i + 1.
namespace ServerColumn {
constexpr int Status = 0, P = 1, Name = 2, Players = 3, Ping = 4, Map = 5, Rules = 6, Mode = 7, Address = 8,
              Version = 9;
}

// Up to ten 0xA4 bytes for the missed master lists, then up to ten "*" for the unanswered queries;
// counts below 1 show nothing.
std::string StatusMarksText(std::int32_t missedLists, std::int32_t unansweredQueries);
std::string StatusMarksText(const TServerClass& server);

// The player count and the maximum as numbers, each 0 when its text is no integer (also for a row
// without a server).
std::pair<int, int> PlayersSortKey(const TServerClass* server);
// The cell text, or eight 0xFF bytes for an empty cell so that empty cells sort after every text.
const std::string& SortTextOrHigh(const std::string& text);

// The row comparison of a header-click sort on `column`: below 0 puts a before b.
int CompareServerRows(const TListItem& a, const TListItem& b, int column, bool ascending);
