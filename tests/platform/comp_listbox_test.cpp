#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/listbox.h"

namespace {

using Items = std::vector<std::string>;

TEST(ListBoxTest, SortedInsertionKeepsTheCaseInsensitiveOrder) {
    TListBox box{nullptr, "NickListBox"};
    box.setSorted(true);
    for (const char* s : {"bob", "Zed", "?TAG?Joe?", "alice", "Alice", "*x*"}) box.add(s);
    // Equal without regard to case: arrival order; punctuation before letters, in the locale's order.
    EXPECT_EQ(box.items(), (Items{"?TAG?Joe?", "*x*", "alice", "Alice", "bob", "Zed"}));
    EXPECT_EQ(box.insert(0, "carl"), 5);  // the index is ignored while sorted

    // Switching sorting on orders what is there, stably, and keeps the selected entry selected.
    TListBox plain{nullptr, "plain"};
    plain.setItems({"b", "B2", "a", "b"});
    plain.setItemIndex(2);
    plain.setSorted(true);
    EXPECT_EQ(plain.items(), (Items{"a", "b", "b", "B2"}));
    EXPECT_EQ(plain.itemIndex(), 0);

    // A new text for an entry moves it to its place.
    EXPECT_EQ(plain.setItem(0, "c"), 3);
    EXPECT_EQ(plain.itemIndex(), 3);
    EXPECT_EQ(plain.items(), (Items{"b", "b", "B2", "c"}));
}

TEST(ListBoxTest, AFillInOnePassOrdersAsAddingOneByOne) {
    // Far from sorted, with runs of entries equal in the list's order (they differ in case only).
    Items arrivals;
    for (int i = 0; i < 300; ++i) {
        const std::string base = std::to_string(i * 37 % 50) + "x";
        arrivals.push_back(i % 3 == 0 ? base : i % 3 == 1 ? "X" + base : "x" + base);
    }
    TListBox oneByOne{nullptr, "oneByOne"};
    oneByOne.setSorted(true);
    for (const std::string& s : arrivals) oneByOne.add(s);
    TListBox filled{nullptr, "filled"};
    filled.setSorted(true);
    filled.setItems(arrivals);
    EXPECT_EQ(filled.items(), oneByOne.items());

    // Fills that grow by a few entries at a time, as a channel's users join, and fills after other
    // changes: each ends as adding the entries one by one would.
    TListBox growing{nullptr, "growing"};
    growing.setSorted(true);
    Items fill;
    for (std::size_t i = 0; i < arrivals.size(); i += 1 + i % 3) {
        fill.insert(fill.end(), arrivals.begin() + static_cast<long>(fill.size()),
                    arrivals.begin() + static_cast<long>(i + 1));
        growing.setItems(fill);
        TListBox expected{nullptr, "expected"};
        expected.setSorted(true);
        for (const std::string& s : fill) expected.add(s);
        ASSERT_EQ(growing.items(), expected.items()) << i;
    }
    fill = arrivals;
    growing.setItems(fill);
    EXPECT_EQ(growing.items(), oneByOne.items());
    growing.add("0x");
    growing.setItems(fill);
    EXPECT_EQ(growing.items(), oneByOne.items());
    growing.remove(0);
    fill.push_back("00x");
    growing.setItems(fill);
    oneByOne.add("00x");
    EXPECT_EQ(growing.items(), oneByOne.items());
    growing.setItems({});
    growing.setItems(arrivals);
    oneByOne.remove(oneByOne.indexOf("00x"));
    EXPECT_EQ(growing.items(), oneByOne.items());
    // Unsorted, the fill keeps the arrival order.
    TListBox plain{nullptr, "plain"};
    plain.setItems(arrivals);
    EXPECT_EQ(plain.items(), arrivals);
}

TEST(ListBoxTest, IndexOfMatchesTheWholeTextWithoutRegardToCase) {
    TListBox box{nullptr, "FavoritesListBox"};
    box.setItems({"10.0.0.1:27733", "Bob", "bob", "Bobby"});
    struct Case {
        const char* text;
        int index;
    } cases[] = {{"BOB", 1}, {"bobby", 3}, {"bo", -1}, {"Bob ", -1}, {"10.0.0.1:27733", 0}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(box.indexOf(c.text), c.index) << c.text;
}

TEST(ListBoxTest, SelectionFollowsItsEntryAndGoesWithIt) {
    TListBox box{nullptr, "box"};
    std::vector<Change> changes;
    box.observer = [&](const Change& c) { changes.push_back(c); };
    box.setItems({"a", "b", "c"});
    box.setItemIndex(1);
    box.insert(0, "first");
    EXPECT_EQ(box.itemIndex(), 2);
    box.remove(0);
    EXPECT_EQ(box.itemIndex(), 1);
    changes.clear();
    box.remove(1);
    EXPECT_EQ(box.itemIndex(), -1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, Change::Removed);
    EXPECT_EQ(changes[0].index, 1);
    box.remove(7);  // out of range: nothing
    EXPECT_EQ(box.items(), (Items{"a", "c"}));
    box.setItemIndex(5);
    EXPECT_EQ(box.itemIndex(), -1);
}

TEST(ComboBoxTest, NothingSelectedIsMinusOneWithAnEmptyText) {
    TComboBox combo{nullptr, "Filter_PingComboBox"};
    EXPECT_EQ(combo.itemIndex(), -1);
    combo.setItems({"Ping", "<50", "<100"});
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.text(), "");
    combo.setItemIndex(2);
    EXPECT_EQ(combo.text(), "<100");
    combo.setItemIndex(3);
    EXPECT_EQ(combo.itemIndex(), -1);
    combo.setItemIndex(1);
    combo.setItems({"Any Rules", "Campaign"});  // new items drop the selection
    EXPECT_EQ(combo.itemIndex(), -1);

    int changes = 0;
    combo.OnChange = [&](TComponent*) { ++changes; };
    combo.setItemIndex(0);  // code: no event
    combo.userSelect(0);    // same entry: no event
    combo.userSelect(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.text(), "Campaign");
}

}  // namespace
