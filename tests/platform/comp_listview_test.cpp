#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/listview.h"

namespace {

struct ListViewTest : ::testing::Test {
    TListView lv{nullptr, "lv"};
    std::vector<Change> changes;

    void SetUp() override {
        lv.observer = [this](const Change& c) { changes.push_back(c); };
    }
    TListItem* row(const std::string& caption, void* data = nullptr) {
        TListItem* item = lv.add();
        item->setCaption(caption);
        item->setData(data);
        return item;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (int i = 0; i < lv.count(); ++i) out.push_back(lv.item(i)->caption());
        return out;
    }
    void expectIndexesConsistent() const {
        for (int i = 0; i < lv.count(); ++i) EXPECT_EQ(lv.item(i)->index(), i);
    }
};

int a, b, c;

TEST_F(ListViewTest, FindDataGivesFirstRowInDisplayOrderThroughDeletesAndSorts) {
    TListItem* r0 = row("r0", &a);
    row("r1", &b);
    TListItem* r2 = row("r2", &a);
    row("r3", &c);
    EXPECT_EQ(lv.findData(&a), r0);
    EXPECT_EQ(lv.findData(&c)->caption(), "r3");
    EXPECT_EQ(lv.findData(&lv), nullptr);
    EXPECT_EQ(lv.indexOfData(&lv), -1);

    lv.deleteItem(r0);
    expectIndexesConsistent();
    EXPECT_EQ(lv.findData(&a), r2);
    EXPECT_EQ(lv.indexOfData(&a), 1);

    // Another row with the same data moves in front of r2 by a sort: it becomes the first match.
    TListItem* r4 = row("r4", &a);
    lv.customSort([](TListItem* x, TListItem* y) { return y->caption().compare(x->caption()); });
    EXPECT_EQ(captions(), (std::vector<std::string>{"r4", "r3", "r2", "r1"}));
    expectIndexesConsistent();
    EXPECT_EQ(lv.findData(&a), r4);

    // A changed data reference moves the row between lookups.
    r4->setData(&b);
    EXPECT_EQ(lv.findData(&a), r2);
    EXPECT_EQ(lv.findData(&b), r4);
    lv.clear();
    EXPECT_EQ(lv.findData(&b), nullptr);
}

TEST_F(ListViewTest, FindDataStaysRightThroughManyDeletes) {
    std::vector<int> servers(2000);
    for (int& s : servers) row("", &s);
    for (int i = 0; i < 2000; i += 2) lv.deleteItem(lv.findData(&servers[static_cast<std::size_t>(i)]));
    ASSERT_EQ(lv.count(), 1000);
    for (int i = 1; i < 2000; i += 2) {
        TListItem* found = lv.findData(&servers[static_cast<std::size_t>(i)]);
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->index(), i / 2);
    }
    EXPECT_EQ(lv.findData(&servers[0]), nullptr);
}

TEST_F(ListViewTest, DeletingTheSelectedRowLeavesNoSelection) {
    TListItem* r0 = row("r0");
    TListItem* r1 = row("r1");
    TListItem* r2 = row("r2");
    lv.setSelected(r1);
    lv.deleteItem(r0);  // another row: the selection stays, its index follows
    EXPECT_EQ(lv.selected(), r1);
    EXPECT_EQ(r1->index(), 0);
    EXPECT_TRUE(r1->selected());
    changes.clear();
    lv.deleteItem(r1);
    EXPECT_EQ(lv.selected(), nullptr);
    EXPECT_EQ(lv.selCount(), 0);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].kind, Change::Selection);
    EXPECT_EQ(changes[1].index, -1);

    lv.setSelected(r2);
    lv.clear();
    EXPECT_EQ(lv.selected(), nullptr);

    // A row of another view is neither selected nor deleted here.
    TListView other{nullptr, "other"};
    TListItem* foreign = other.add();
    TListItem* r = row("r");
    lv.setSelected(foreign);
    EXPECT_EQ(lv.selected(), nullptr);
    lv.deleteItem(foreign);
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(lv.count(), 1);
    EXPECT_EQ(lv.item(0), r);
}

TEST_F(ListViewTest, NotificationsNameTheRowAndCell) {
    TListItem* r0 = row("r0");
    TListItem* r1 = row("r1");
    changes.clear();

    struct Step {
        std::function<void()> act;
        Change::Kind kind;
        int index;
        int column;
    };
    std::vector<Step> steps{
        {[&] { r1->setSubItem(3, "9999"); }, Change::Updated, 1, 4},
        {[&] { r0->setCaption("**"); }, Change::Updated, 0, 0},
        {[&] { r1->addSubItem("x"); }, Change::Updated, 1, 5},
        {[&] { lv.add(); }, Change::Inserted, 2, -1},
        {[&] { lv.setSelected(r1); }, Change::Selection, 1, -1},
        {[&] { lv.makeVisible(r1); }, Change::MakeVisible, 1, -1},
        {[&] { lv.deleteItem(r0); }, Change::Removed, 0, -1},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        changes.clear();
        steps[i].act();
        ASSERT_FALSE(changes.empty()) << "step " << i;
        EXPECT_EQ(changes[0].kind, steps[i].kind) << "step " << i;
        EXPECT_EQ(changes[0].index, steps[i].index) << "step " << i;
        if (steps[i].kind == Change::Updated) {
            EXPECT_EQ(changes[0].column, steps[i].column) << "step " << i;
        }
    }

    // Writing the same text again tells nobody.
    changes.clear();
    r1->setSubItem(3, "9999");
    r1->setCaption("r1");
    lv.setSelected(r1);
    EXPECT_TRUE(changes.empty());

    // A sub-item written past the end pads with empty cells.
    EXPECT_EQ(r1->subItems(), (std::vector<std::string>{"", "", "", "9999", "x"}));
    EXPECT_EQ(r1->subItem(8), "");
}

TEST_F(ListViewTest, UpdateBracketSendsOneResetAtTheOutermostEnd) {
    row("r0");
    changes.clear();
    lv.beginUpdate();
    lv.beginUpdate();
    lv.clear();
    for (int i = 0; i < 5; ++i) row("n" + std::to_string(i))->addSubItem("v");
    lv.alphaSort();
    lv.setSelected(lv.item(2));
    lv.makeVisible(lv.item(2));
    lv.endUpdate();
    EXPECT_TRUE(changes.empty());
    lv.endUpdate();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, Change::Reset);
    EXPECT_EQ(changes[1].kind, Change::MakeVisible);
    EXPECT_EQ(changes[1].index, 2);

    // A bracket that changed nothing stays silent; a stray end is harmless.
    changes.clear();
    lv.beginUpdate();
    lv.endUpdate();
    lv.endUpdate();
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(lv.updating());
}

TEST_F(ListViewTest, CustomSortIsStableAndUsesOnCompareWithoutAFunction) {
    // Key in the first sub-item; equal keys must keep their order.
    const std::vector<std::pair<std::string, std::string>> rows{{"a", "1"}, {"b", "0"}, {"c", "1"},
                                                                {"d", "0"}, {"e", "2"}, {"f", "0"}};
    for (const auto& [caption, key] : rows) row(caption)->addSubItem(key);
    TListItem* selected = lv.item(4);
    lv.setSelected(selected);

    int calls = 0;
    lv.OnCompare = [&](TComponent* sender, TListItem* x, TListItem* y, int data, int& compare) {
        EXPECT_EQ(sender, &lv);
        EXPECT_EQ(data, 0);
        ++calls;
        compare = x->subItem(0).compare(y->subItem(0));
    };
    lv.customSort();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(captions(), (std::vector<std::string>{"b", "d", "f", "a", "c", "e"}));
    EXPECT_EQ(lv.selected(), selected);
    EXPECT_EQ(selected->index(), 5);

    // Everything equal: nothing moves.
    lv.customSort([](TListItem*, TListItem*) { return 0; });
    EXPECT_EQ(captions(), (std::vector<std::string>{"b", "d", "f", "a", "c", "e"}));
}

TEST_F(ListViewTest, ThrowingComparisonLeavesRowsAsTheyWere) {
    for (const char* s : {"c", "a", "b"}) row(s);
    int n = 0;
    EXPECT_THROW(lv.customSort([&](TListItem* x, TListItem* y) {
        if (++n == 2) throw std::runtime_error("bad");
        return x->caption().compare(y->caption());
    }),
                 std::runtime_error);
    EXPECT_EQ(captions(), (std::vector<std::string>{"c", "a", "b"}));
    expectIndexesConsistent();
}

TEST_F(ListViewTest, AlphaSortUsesTheCaseInsensitiveLocaleOrder) {
    // A plain byte order would put every capital first, "[" between the capitals and the small
    // letters and an accented capital after them all.
    for (const char* s : {"Zed", "b", "abc", "\xC9mile", "B", "Abc", "[TAG]Joe", "zed", "e"}) row(s);
    lv.alphaSort();
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"[TAG]Joe", "abc", "Abc", "b", "B", "e", "\xC9mile", "zed", "Zed"}));
    expectIndexesConsistent();
}

}  // namespace
