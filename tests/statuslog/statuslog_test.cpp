// Writing lines to the channels: the channel argument, the display, and the channels' log files.
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <filesystem>

#include "platform/exceptions.h"
#include "statuslog/channel.h"
#include "statuslog/logfile.h"
#include "statuslog/timestamp.h"
#include "support/mainformfixture.h"

namespace {

class StatusLogTest : public MainFormFixture {
protected:
    StatusLogTest() { createForm(); }

    static std::vector<std::string> logOf(std::int32_t id) {
        std::vector<std::string> lines;
        for (const std::string& line : ChannelMaster->findById(id)->Log)
            lines.push_back(withoutTimeStamp(line));
        return lines;
    }
    static std::string fileOf(const TChannel& channel) {
        std::string whole;
        for (const std::string& line : channel.Log) whole += line + "\r\n";
        return whole;
    }
    void addNamed(std::int32_t id, const std::string& name) {
        ASSERT_TRUE(form().AddChannel(id));
        form().SetChannelName(std::to_string(id) + " " + name);
    }
};

TEST_F(StatusLogTest, TheChannelArgumentNamesOneChannelOrEveryOne) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    f.ChatChannelTabControl.userSelectTab(0);
    const std::size_t system = logOf(0).size();
    const struct {
        std::string argument;
        bool written;
        std::vector<std::string> system, lobby;  // lines added to each
    } cases[] = {
        {"0 hello  there", true, {"hello  there"}, {}},
        {"5 to the lobby", true, {}, {"to the lobby"}},
        {"-2 to all", true, {"to all"}, {"to all"}},
        {"$5 hex id", true, {}, {"hex id"}},
        {"0 " + std::string(600, 'm'), true, {std::string(500, 'm')}, {}},
        {"-1 nowhere", false, {}, {}},
        {"7 no such channel", false, {}, {}},
        {"x not a number", false, {}, {}},
        {"0", false, {}, {}},
        {"0 ", false, {}, {}},
        {" 0 leading blank", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> before0 = logOf(0), before5 = logOf(5);
        EXPECT_EQ(f.AddToIrcLog(c.argument), c.written) << c.argument;
        std::vector<std::string> expected0 = before0, expected5 = before5;
        expected0.insert(expected0.end(), c.system.begin(), c.system.end());
        expected5.insert(expected5.end(), c.lobby.begin(), c.lobby.end());
        EXPECT_EQ(logOf(0), expected0) << c.argument;
        EXPECT_EQ(logOf(5), expected5) << c.argument;
    }
    // Only the lines of the channel on display reached the display.
    std::vector<std::string> shown;
    for (const std::string& line : f.DisplayMemo.lines()) shown.push_back(withoutTimeStamp(line));
    EXPECT_EQ(shown, logOf(0));
    EXPECT_GT(logOf(0).size(), system);

    EXPECT_FALSE(f.AddToIrcLogFormatted(7, "no such channel"));
    EXPECT_FALSE(fileExists(".log"));
}

TEST_F(StatusLogTest, EveryChannelWritesAFileOfItsOwnInTheExecutablesFolder) {
    TcMainForm& f = form();
    ASSERT_TRUE(f.AddChannel(3));  // not named yet
    addNamed(4, "../up");
    addNamed(5, "a/b:c*d?e\"f<g>h|i\\j\tk");
    addNamed(6, "#Twin");
    addNamed(7, "#Twin");
    f.AddToIrcLogFormatted(-1, "to all");

    const TChannel& unnamed = *ChannelMaster->findById(3);
    EXPECT_EQ(readFile(".log"), fileOf(unnamed));
    EXPECT_EQ(readFile(".._up.log"), fileOf(*ChannelMaster->findById(4)));
    EXPECT_EQ(readFile("a_b_c_d_e_f_g_h_i_j_k.log"), fileOf(*ChannelMaster->findById(5)));
    EXPECT_FALSE(std::filesystem::exists(path("a")));
    EXPECT_FALSE(std::filesystem::exists(path("../up.log")));

    // Two channels of one name share a file: it holds the log of the one that wrote last.
    f.AddToIrcLogFormatted(6, "six");
    EXPECT_EQ(readFile("#Twin.log"), fileOf(*ChannelMaster->findById(6)));
    f.AddToIrcLogFormatted(7, "seven");
    EXPECT_EQ(readFile("#Twin.log"), fileOf(*ChannelMaster->findById(7)));
    f.AddToIrcLogFormatted(7, "seven again");
    EXPECT_EQ(readFile("#Twin.log"), fileOf(*ChannelMaster->findById(7)));
    f.AddToIrcLogFormatted(6, "six again");
    EXPECT_EQ(readFile("#Twin.log"), fileOf(*ChannelMaster->findById(6)));
    // The tab picks the first of them.
    f.ChatChannelTabControl.userSelectTab(4);
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 6);
    EXPECT_EQ(withoutTimeStamp(f.DisplayMemo.lines().back()), "six again");
}

TEST_F(StatusLogTest, ATabChangeShowsTheChannelsLogScrolledToItsEnd) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    f.ChatChannelTabControl.userSelectTab(0);
    for (int i = 0; i < 40; ++i) f.AddToIrcLogFormatted(5, "lobby line " + std::to_string(i));
    EXPECT_EQ(withoutTimeStamp(f.DisplayMemo.lines().back()),
              withoutTimeStamp(ChannelMaster->findById(0)->Log.back()));

    // What the display tells its view while a tab is selected.
    auto selectTab = [&](int index) {
        std::vector<Change> changes;
        f.DisplayMemo.observer = [&](const Change& c) { changes.push_back(c); };
        f.ChatChannelTabControl.userSelectTab(index);
        f.DisplayMemo.observer = nullptr;
        return changes;
    };
    // To "#Lobby", then back to "#System": each time the rebuild ends with a scroll down by at least
    // every line, so the last line is in view.
    for (const auto& [tab, id] : {std::pair{1, 5}, std::pair{0, 0}}) {
        const std::vector<Change> changes = selectTab(tab);
        EXPECT_EQ(f.DisplayMemo.lines(), ChannelMaster->findById(id)->Log) << tab;
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().kind, Change::Scroll) << tab;
        EXPECT_GE(changes.back().count, f.DisplayMemo.lineCount()) << tab;
    }
}

TEST_F(StatusLogTest, AFileThatCannotBeWrittenIsShownOnceAndNeverStopsTheWrite) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    addNamed(6, "#Maps");
    std::filesystem::create_directory(path("#Lobby.log"));
    f.ChatChannelTabControl.userSelectTab(1);
    const std::string failure = "Unable to write to " + path("#Lobby.log");

    EXPECT_TRUE(f.AddToIrcLogFormatted(-1, "to all"));
    EXPECT_EQ(logOf(0).back(), "to all");
    EXPECT_EQ(logOf(5).back(), "to all");
    EXPECT_EQ(logOf(6).back(), "to all");  // the channels after the failing one are written too
    EXPECT_EQ(readFile("#Maps.log"), fileOf(*ChannelMaster->findById(6)));
    EXPECT_EQ(readFile("#System.log"), fileOf(*ChannelMaster->findById(0)));
    // The failure goes to the display itself, not into any channel's log.
    const std::vector<std::string> shown = f.DisplayMemo.lines();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(withoutTimeStamp(shown[shown.size() - 2]), "to all");
    EXPECT_EQ(shown.back(), failure);
    for (const std::int32_t id : {0, 5, 6}) {
        for (const std::string& line : logOf(id)) EXPECT_EQ(line.find("Unable to write"), std::string::npos);
    }

    // Once per file while it keeps failing.
    f.AddToIrcLogFormatted(5, "again");
    EXPECT_EQ(withoutTimeStamp(f.DisplayMemo.lines().back()), "again");

    // The next line tries the file again and brings it up to the whole log; a later failure is
    // shown again.
    std::filesystem::remove(path("#Lobby.log"));
    EXPECT_TRUE(f.AddToIrcLogFormatted(5, "written"));
    EXPECT_EQ(readFile("#Lobby.log"), fileOf(*ChannelMaster->findById(5)));
    std::filesystem::remove(path("#Lobby.log"));
    std::filesystem::create_directory(path("#Lobby.log"));
    f.AddToIrcLogFormatted(5, "fails again");
    EXPECT_EQ(f.DisplayMemo.lines().back(), failure);
}

TEST_F(StatusLogTest, AChannelNameTooLongForAFileNameIsShortenedWithoutCollisions) {
    const std::string name(300, 'n');
    addNamed(5, name);
    addNamed(6, name.substr(0, 299) + "m");
    addNamed(7, std::string(238, 'k'));  // fits: kept as it is
    form().AddToIrcLogFormatted(-1, "long");

    std::vector<std::string> logs;
    for (const auto& entry : std::filesystem::directory_iterator(path(""))) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".log") == 0) logs.push_back(file);
    }
    EXPECT_EQ(logs.size(), 4u) << "#System, two long names, one that fits";
    for (const std::string& file : logs) EXPECT_LE(file.size() + 1 + 12, 255u) << file;
    EXPECT_EQ(readFile(std::string(238, 'k') + ".log"), fileOf(*ChannelMaster->findById(7)));
    for (const std::string& line : form().DisplayMemo.lines())
        EXPECT_EQ(line.find("Unable to write"), std::string::npos);
}

// The thread's locale for the length of a test; the log reads the time format through it.
class ThreadLocale {
public:
    explicit ThreadLocale(const char* name) : m_locale(newlocale(LC_ALL_MASK, name, locale_t(nullptr))) {
        if (m_locale) m_previous = uselocale(m_locale);
    }
    ~ThreadLocale() {
        if (!m_locale) return;
        uselocale(m_previous);
        freelocale(m_locale);
    }
    bool ok() const { return m_locale != locale_t(nullptr); }

private:
    locale_t m_locale;
    locale_t m_previous = LC_GLOBAL_LOCALE;
};

TEST(LogTimeStampTest, FollowsTheLocalesLongTimeFormat) {
    std::tm afternoon{};
    afternoon.tm_hour = 14;
    afternoon.tm_min = 5;
    afternoon.tm_sec = 9;
    std::tm morning = afternoon;
    morning.tm_hour = 0;
    const struct {
        const char* locale;
        std::string afternoon, morning;
    } cases[] = {
        {"C", "14:05:09", "00:05:09"},
        {"en_US.UTF-8", "02:05:09 PM", "12:05:09 AM"},
    };
    for (const auto& c : cases) {
        ThreadLocale locale(c.locale);
        ASSERT_TRUE(locale.ok()) << c.locale << " is not installed (scripts/setup generates it)";
        EXPECT_EQ(statuslog::longTimeText(afternoon), c.afternoon) << c.locale;
        EXPECT_EQ(statuslog::longTimeText(morning), c.morning) << c.locale;
    }
}

TEST(LogTimeStampTest, TheLocalesCharacterSetBecomesCodePage1252) {
    const struct {
        std::string text;
        const char* codeset;
        std::string cp1252;
    } cases[] = {
        {"14:05:09", "ANSI_X3.4-1968", "14:05:09"},
        {"14 h 05 \xE2\x82\xAC \xC3\xA9", "UTF-8", "14 h 05 \x80 \xE9"},  // euro sign, e acute
        {"14 h 05 \xA4 \xE9", "ISO-8859-15", "14 h 05 \x80 \xE9"},
        {"\xE5\x8D\x88\xE5\x90\x8E 02:05", "UTF-8", "?? 02:05"},  // no place in code page 1252
    };
    for (const auto& c : cases)
        EXPECT_EQ(statuslog::localeTextToCp1252(c.text, c.codeset), c.cp1252) << c.codeset << " " << c.text;
}

TEST(LogTimeStampTest, TheLogLineCarriesTheStampOfTheLocaleInForce) {
    ThreadLocale locale("en_US.UTF-8");
    ASSERT_TRUE(locale.ok());
    const std::string line = statuslog::formatLogLine("Sent request");
    // "[hh:mm:ss AM] Sent request" or PM.
    ASSERT_EQ(line.size(), std::string("[02:05:09 PM] Sent request").size()) << line;
    EXPECT_EQ(line.front(), '[');
    EXPECT_TRUE(line.substr(9, 5) == " AM] " || line.substr(9, 5) == " PM] ") << line;
    EXPECT_EQ(withoutTimeStamp(line), "Sent request");
}

}  // namespace
