// Sorting the server lists by a header click.
#include "browser/cmainfrm.h"
#include "browser/serverlists.h"
#include "platform/text.h"
#include "query/serverclass.h"

std::int32_t SortColumn = 0;
bool SortAscending = false;

namespace {

int sign(long long v) { return (v > 0) - (v < 0); }

int pingOf(const TListItem& row) {
    int ping = 0;
    return plat::tryToInt(row.subItem(3), ping) ? ping : 9999;
}

TServerClass* serverOf(const TListItem& row) { return static_cast<TServerClass*>(row.data()); }

void sortServerList(TcMainForm& form, TListView& view) {
    view.customSort([&](TListItem* a, TListItem* b) {
        int compare = 0;
        form.ServerListViewCompare(&view, a, b, 0, compare);
        return compare;
    });
    if (TListItem* row = view.selected()) view.makeVisible(row);
}

}  // namespace

std::pair<int, int> PlayersSortKey(const TServerClass* server) {
    if (!server) return {0, 0};
    return {plat::toIntDef(server->NumPlayers, 0), plat::toIntDef(server->MaxPlayers, 0)};
}

const std::string& SortTextOrHigh(const std::string& text) {
    static const std::string high(8, '\xFF');
    return text.empty() ? high : text;
}

int CompareServerRows(const TListItem& a, const TListItem& b, int column, bool ascending) {
    int order = 0;
    switch (column) {
        case ServerColumn::Status:
            order = plat::compareText(a.caption(), b.caption());
            break;
        case ServerColumn::Players: {
            // Reversed operands: the most players come first when ascending, then the larger maximum.
            const auto order3 = PlayersSortKey(serverOf(b)) <=> PlayersSortKey(serverOf(a));
            order = (order3 > 0) - (order3 < 0);
            break;
        }
        case ServerColumn::Ping:
            // In 64 bits: the difference of two 32-bit pings must not overflow.
            order = sign(static_cast<long long>(pingOf(a)) - pingOf(b));
            break;
        case ServerColumn::P:
        case ServerColumn::Name:
        case ServerColumn::Map:
        case ServerColumn::Rules:
        case ServerColumn::Mode:
        case ServerColumn::Address:
        case ServerColumn::Version:
            order = plat::compareText(SortTextOrHigh(a.subItem(column - 1)),
                                      SortTextOrHigh(b.subItem(column - 1)));
            break;
        default:
            return 0;
    }
    return ascending ? order : -order;
}

void TcMainForm::ServerListViewCompare(TComponent*, TListItem* Item1, TListItem* Item2, int, int& Compare) {
    Compare = Item1 && Item2 ? CompareServerRows(*Item1, *Item2, SortColumn, SortAscending) : 0;
}

void TcMainForm::ServerListViewColumnClick(TComponent*, int Column) {
    if (Column == SortColumn) {
        SortAscending = !SortAscending;
    } else {
        SortColumn = Column;
        SortAscending = true;
    }
    sortServerList(*this, ServerListView);
    sortServerList(*this, Filtered_ServerListView);
    SendEditMemo.setFocus();
}
