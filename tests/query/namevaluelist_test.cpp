// The indexed name-value list against a plain linear model of it, and the registry's lookups.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"
#include "query/infoparser.h"
#include "query/serverclass.h"
#include "query/servermanager.h"

namespace {

// The first entry whose name part equals name after code page 1252 upper-casing.
int linearIndexOf(const std::vector<std::string>& entries, char sep, const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string part = entries[i].substr(0, entries[i].find(sep));
        if (plat::sameAnsiText(part, name)) return static_cast<int>(i);
    }
    return -1;
}

TEST(NameValueListTest, IndexAgreesWithALinearScanThroughAppendsRewritesAndRemovals) {
    // Names that collide under case folding, code page 1252 letters included (0xE9 / 0xC9).
    const std::vector<std::string> names = {"map",       "MAP", "Map", "x", "\xE9t\xE9",
                                            "\xC9T\xC9", "a=b", "",    "b"};
    for (char sep : {'=', '\xFF'}) {
        TNameValueList list(sep);
        std::vector<std::string> model;
        std::mt19937 random(7);
        const auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
        for (int step = 0; step < 3000; ++step) {
            const std::string entry = names[pick(names.size())] + sep + std::to_string(step);
            const int op = pick(10);
            if (op < 5 || model.empty()) {
                list.append(entry);
                model.push_back(entry);
            } else if (op < 7) {
                const int i = pick(model.size());
                list.set(i, entry);
                model[i] = entry;
            } else if (op < 9) {
                const int i = pick(model.size());
                list.remove(i);
                model.erase(model.begin() + i);
            } else {
                list.clear();
                model.clear();
            }
            ASSERT_EQ(list.entries(), model) << step;
            for (const std::string& name : names) {
                ASSERT_EQ(list.indexOfName(name), linearIndexOf(model, sep, name)) << step << " " << name;
            }
        }
    }
}

// The rule an answer fills the lists by, step for step on a plain vector: first match without regard
// to case, rewrite keeping the entry's own name, delete on an empty value.
void modelAddOrUpdate(std::vector<std::string>& model, char sep, const std::string& name,
                      const std::string& value) {
    const int i = linearIndexOf(model, sep, name);
    if (i < 0)
        model.push_back(name + sep + value);
    else if (!value.empty())
        model[i] = model[i].substr(0, model[i].find(sep)) + sep + value;
    else
        model.erase(model.begin() + i);
}

TEST(NameValueListTest, AddOrUpdateAgreesWithTheRuleThroughLongRunsOfRewritesAndRemovals) {
    // Names that collide under case folding, names holding the separator (a second entry for the
    // part before it, found only once the first has gone), 0xFF and its capital 0x9F.
    for (char sep : {'=', '\xFF'}) {
        const std::vector<std::string> names = {"map",
                                                "MAP",
                                                "Map",
                                                "x",
                                                std::string("x") + sep + "y",
                                                "map" + std::string(1, sep),
                                                "\xE9t\xE9",
                                                "\xC9T\xC9",
                                                "x\x9F",
                                                "x\xFF",
                                                "a_rather_long_name_of_a_cvar",
                                                ""};
        TNameValueList list(sep);
        std::vector<std::string> model;
        std::mt19937 random(11);
        for (int step = 0; step < 4000; ++step) {
            const std::string& name = names[random() % names.size()];
            const std::string value =
                random() % 3 == 0 ? "" : std::to_string(step % 17 == 0 ? step * 1000 : step);
            list.addOrUpdate(name, value);
            modelAddOrUpdate(model, sep, name, value);
            if (random() % 7 == 0 || step == 3999) {
                list.compact();
                ASSERT_EQ(list.entries(), model) << step;
                for (const std::string& n : names) {
                    ASSERT_EQ(list.indexOfName(n), linearIndexOf(model, sep, n)) << step << " " << n;
                    const int i = linearIndexOf(model, sep, n);
                    const std::string e = i < 0 ? "" : model[i];
                    ASSERT_EQ(list.value(n),
                              i < 0 || e.find(sep) == std::string::npos ? "" : e.substr(e.find(sep) + 1));
                }
            }
            ASSERT_EQ(list.count(), static_cast<int>(model.size())) << step;
            if (step % 1000 == 999) {
                list.clear();
                model.clear();
            }
        }
    }
}

TEST(NameValueListTest, ReadingByPositionBeforeTheGapsAreClosedIsRefused) {
    TNameValueList list('=');
    list.addOrUpdate("a", "1");
    list.addOrUpdate("b", "2");
    list.addOrUpdate("A", "");
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.value("b"), "2");  // by name, the list answers at once
    EXPECT_THROW(list.entry(0), std::logic_error);
    list.compact();
    EXPECT_EQ(list.entry(0), "b=2");
}

TEST(NameValueListTest, NameAndValueParts) {
    TNameValueList list('=');
    list.append("a=b=c");
    list.append("novalue");
    EXPECT_EQ(list.nameOf(0), "a");
    EXPECT_EQ(list.valueOf(0), "b=c");
    EXPECT_EQ(list.nameOf(1), "novalue");
    EXPECT_EQ(list.valueOf(1), "");
    EXPECT_EQ(list.value("A"), "b=c");
    EXPECT_EQ(list.value("missing"), "");
}

TEST(NameValueListTest, AddOrUpdateKeepsTheFirstNameAndPlace) {
    TNameValueList list('=');
    addOrUpdateEntry(list, "Key", "1");
    addOrUpdateEntry(list, "other", "2");
    addOrUpdateEntry(list, "KEY", "3");
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"Key=3", "other=2"}));
    addOrUpdateEntry(list, "key", "");
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"other=2"}));
    addOrUpdateEntry(list, "new", "");
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"other=2", "new="}));
}

TEST(ServerManagerTest, LookupIsExactAndRemovalForgetsTheServer) {
    TServerManagerClass manager;
    TServerClass* a = manager.add("10.0.0.1", "27733");
    const struct {
        std::string ip, port;
        bool found;
    } cases[] = {
        {"10.0.0.1", "27733", true},   {"010.0.0.1", "27733", false}, {"10.0.0.1", " 27733", false},
        {"10.0.0.1", "27733 ", false}, {"10.0.0.12", "7733", false},  {"", "10.0.0.1:27733", false},
    };
    for (const auto& c : cases) EXPECT_EQ(manager.find(c.ip, c.port) == a, c.found) << c.ip << ":" << c.port;
    TServerClass* host = manager.add("Host", "1");
    EXPECT_EQ(manager.find("host", "1"), nullptr);
    EXPECT_THROW(manager.add("Host", "1"), std::logic_error);

    std::unique_ptr<TServerClass> taken = manager.take(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_FALSE(manager.contains(a));
    EXPECT_EQ(manager.find("10.0.0.1", "27733"), nullptr);
    ASSERT_EQ(manager.AllServers().size(), 1u);
    EXPECT_EQ(manager.AllServers()[0].get(), host);
    EXPECT_EQ(manager.take(a), nullptr);
    // The same texts may be registered again once the old server is gone.
    EXPECT_NE(manager.add("10.0.0.1", "27733"), nullptr);
}

}  // namespace
