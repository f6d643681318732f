// Sorting the server lists by a header click: the keys and directions of every kind of column, the
// click's direction rule, and what the sort leaves alone.
#include <gtest/gtest.h>

#include <map>

#include "browser/serverlists.h"
#include "serverlists_fixture.h"

namespace {

struct Cell {
    std::string text;
    int rank;  // ascending order; equal ranks compare equal
};

struct SortCase {
    const char* what;
    int column;
    std::vector<Cell> cells;  // in the order the rows are registered
};

ServerAnswer named(const char* name) {
    ServerAnswer a;
    a.name = name;
    return a;
}

std::string caseName(const ::testing::TestParamInfo<SortCase>& info) { return info.param.what; }

const std::vector<Cell> textCells = {
    {"zed", 3},   {"", 8},          {"alphabet", 1}, {"_x", 4},        {"Beta", 2},
    {"alpha", 0}, {"\xE9t\xE9", 6}, {"ALPHA", 0},    {"\xC9t\xE9", 5}, {"\xFF\xFF", 7},
};

const SortCase sortCases[] = {
    // Status: healthy first, then "*" only, then 0xA4 runs; "*" sorts below 0xA4.
    {"Status",
     ServerColumn::Status,
     {{"\xA4", 4}, {"", 0}, {"**", 2}, {"\xA4***", 6}, {"*", 1}, {"\xA4\xA4", 7}, {"\xA4*", 5}, {"***", 3}}},
    // Players, from the server's texts as numbers: most players first, then the larger maximum,
    // unanswered last; counts above 255 keep their place (100 above 68, 256 above an unanswered server).
    {"Players",
     ServerColumn::Players,
     {{"3/32", 6},
      {"/", 8},
      {"20/16", 5},
      {"abc/24", 7},
      {"20/24", 4},
      {"257/32", 0},
      {"020/24", 4},
      {"68/128", 3},
      {"256/256", 1},
      {"100/128", 2}}},
    // Ping cells as numbers (hex too); no number counts as 9999.
    {"Ping",
     ServerColumn::Ping,
     {{"300", 3}, {"9999", 4}, {"5", 0}, {"abc", 4}, {"$10", 2}, {"", 4}, {"12", 1}, {"5000000000", 4}}},
    {"P", ServerColumn::P, textCells},
    {"Name", ServerColumn::Name, textCells},
    {"Map", ServerColumn::Map, textCells},
    {"Rules", ServerColumn::Rules, textCells},
    {"Mode", ServerColumn::Mode, textCells},
    {"Address", ServerColumn::Address, textCells},
    {"Version", ServerColumn::Version, textCells},
};

class ServerSortTableTest : public ServerListsFixture, public ::testing::WithParamInterface<SortCase> {
protected:
    void SetUp() override {
        ServerListsFixture::SetUp();
        const SortCase& c = GetParam();
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            TServerClass* server = addServer(static_cast<int>(i));
            rank[server] = c.cells[i].rank;
            put(server, c.column, c.cells[i].text);
        }
    }

    void put(TServerClass* server, int column, const std::string& text) {
        TListItem* row = rowOf(server);
        if (column == ServerColumn::Status) {
            row->setCaption(text);
        } else if (column == ServerColumn::Players) {
            const std::size_t slash = text.find('/');
            server->NumPlayers = text.substr(0, slash);
            server->MaxPlayers = text.substr(slash + 1);
        } else {
            row->setSubItem(column - 1, text);
        }
    }

    int rankOf(const TListItem* row) { return rank.at(static_cast<TServerClass*>(row->data())); }

    // Rows in rank order (reversed when descending), and every pair compares by rank.
    void expectSorted(bool ascending) {
        TListView& list = form().ServerListView;
        const int sign = ascending ? 1 : -1;
        for (int i = 1; i < list.count(); ++i)
            EXPECT_LE(sign * rankOf(list.item(i - 1)), sign * rankOf(list.item(i))) << "row " << i;
        for (int i = 0; i < list.count(); ++i) {
            for (int j = 0; j < list.count(); ++j) {
                int compare = 99;
                form().ServerListViewCompare(&list, list.item(i), list.item(j), 0, compare);
                const int expected = sign * ((rankOf(list.item(i)) > rankOf(list.item(j))) -
                                             (rankOf(list.item(i)) < rankOf(list.item(j))));
                EXPECT_EQ((compare > 0) - (compare < 0), expected) << "rows " << i << ", " << j;
            }
        }
    }

    std::map<TServerClass*, int> rank;
};

TEST_P(ServerSortTableTest, FirstClickAscendingSecondDescending) {
    form().ServerListView.userColumnClick(GetParam().column);
    ASSERT_TRUE(SortAscending);
    expectSorted(true);
    form().ServerListView.userColumnClick(GetParam().column);
    ASSERT_FALSE(SortAscending);
    expectSorted(false);
    EXPECT_TRUE(view.messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryColumn, ServerSortTableTest, ::testing::ValuesIn(sortCases), caseName);

using ServerSortTest = ServerListsFixture;

TEST_F(ServerSortTest, SameColumnTurnsTheDirectionAnotherStartsAscending) {
    struct Click {
        int column;
        std::int32_t sortColumn;
        bool ascending;
    };
    // The state starts at column 0 descending, so a first click on Status sorts ascending.
    const Click clicks[] = {{0, 0, true}, {4, 4, true}, {4, 4, false},
                            {4, 4, true}, {2, 2, true}, {0, 0, true}};
    for (const Click& c : clicks) {
        form().ServerListView.userColumnClick(c.column);
        EXPECT_EQ(SortColumn, c.sortColumn);
        EXPECT_EQ(SortAscending, c.ascending);
    }
}

TEST_F(ServerSortTest, SortsBothViewsShowsTheSelectedRowAndFocusesTheChatInput) {
    TServerClass* c = addAnswered(1, named("c"));
    TServerClass* a = addAnswered(2, named("a"));
    TServerClass* b = addAnswered(3, named("b"));
    TListView& filtered = form().Filtered_ServerListView;  // hidden, sorted all the same
    for (TServerClass* s : {b, c, a}) {
        TListItem* copy = filtered.add();
        copy->setData(s);
        copy->setSubItem(1, s->Name);
    }
    TListView& list = form().ServerListView;
    list.setSelected(rowOf(c));
    std::vector<int> madeVisible;
    list.observer = [&](const Change& change) {
        if (change.kind == Change::MakeVisible) madeVisible.push_back(change.index);
    };

    list.userColumnClick(ServerColumn::Name);
    EXPECT_EQ(form().FindServerItemIndex(a), 0);
    EXPECT_EQ(form().FindServerItemIndex(b), 1);
    ASSERT_EQ(form().FindServerItemIndex(c), 2);
    EXPECT_EQ(list.selected(), rowOf(c));
    EXPECT_EQ(madeVisible, std::vector<int>{2});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(filtered.item(i)->data(), (std::vector<TServerClass*>{a, b, c})[i]);
    EXPECT_EQ(filtered.selected(), nullptr);
    EXPECT_EQ(view.focus, std::vector<std::string>{"SendEditMemo"});
}

TEST_F(ServerSortTest, AnswersAndNewServersDoNotReorder) {
    TServerClass* b = addAnswered(1, named("b"));
    TServerClass* a = addAnswered(2, named("a"));
    form().ServerListView.userColumnClick(ServerColumn::Name);
    ASSERT_EQ(form().FindServerItemIndex(a), 0);

    answer(b, named("0 first by name now"));
    TServerClass* fresh = addAnswered(3, named("!"));
    EXPECT_EQ(form().FindServerItemIndex(a), 0);
    EXPECT_EQ(form().FindServerItemIndex(b), 1);
    EXPECT_EQ(form().FindServerItemIndex(fresh), 2);
}

}  // namespace
