// The settings dialog and the Settings menu entry: what the dialog shows, what OK writes and what the
// main window reads again, and what the close box and errors leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/inifile.h"
#include "settings/csettingsfrm.h"
#include "settings/encryptedvalue.h"
#include "support/mainformfixture.h"

namespace {

class SettingsDialogTest : public MainFormFixture {
protected:
    void SetUp() override {
        createForm();
        // Let the start-up master request fail on its unused port before the test starts.
        ASSERT_TRUE(pumpUntil([this] { return !form().MasterSocket; }));
    }

    // Chooses Settings in the main menu; `user` plays the user while the dialog is open. A dialog that
    // the user neither confirms nor closes counts as closed by its close box.
    void openSettings(const std::function<void(TcSettingsForm&)>& user) {
        view.answerModal([user](TForm& dialog) { user(dynamic_cast<TcSettingsForm&>(dialog)); }, mrCancel);
        form().Settings1.click();
        EXPECT_TRUE(view.allAnswered());
    }

    std::string stored(const char* section, const char* key) const {
        return TIniFile(path("kalvoren.ini")).readString(section, key, "<missing>");
    }
};

TEST_F(SettingsDialogTest, TheUserReachesOnlyTheDocumentedControlsInTabOrder) {
    writeFile("kalvoren.ini", "[Servers]\r\nMasterServer.Adress=127.0.0.1\r\n");
    TcSettingsForm d(&form());
    std::vector<std::string> tabOrder;
    for (TControl* c : d.ConnectPanel.controls())
        if (c->tabStop() && c->reachable()) tabOrder.push_back(c->name());
    const std::vector<std::string> expected = {"MasterServerAdressEdit",
                                               "MasterServerPortEdit",
                                               "AccountEdit",
                                               "PasswordMaskEdit",
                                               "ExePathEdit",
                                               "PointOutVardexButton",
                                               "BitBtn1"};
    EXPECT_EQ(tabOrder, expected);
    for (TControl* c : std::initializer_list<TControl*>{&d.NickEdit, &d.SecondaryNickEdit, &d.GameKeyEdit,
                                                        &d.DecryptButton, &d.EncryptionTrackBar, &d.NickLabel,
                                                        &d.GameKeyLabel, &d.BitLevelStaticText})
        EXPECT_FALSE(c->visible()) << c->name();
    EXPECT_FALSE(d.KelvorAdressEdit.enabled());
    EXPECT_EQ(d.KelvorAdressEdit.text(), "");
    EXPECT_EQ(d.PasswordMaskEdit.passwordChar(), '*');
    EXPECT_TRUE(d.ExePathEdit.readOnly());
    EXPECT_EQ(d.BitBtn1.modalResult(), mrOk);
    EXPECT_TRUE(d.BitBtn1.isDefault());

    // The arrows stop at the ends of their ranges; the delay moves in steps of 5.
    const struct {
        TUpDown& upDown;
        TStaticText& text;
        int min, max, step;
    } ranges[] = {{d.UpdateMinutesUpDown, d.UpdateMinutesStaticText, 1, 90, 1},
                  {d.RefreshSecondsUpDown, d.RefreshSecondsStaticText, 1, 3600, 1},
                  {d.RefreshMilliSecondDelayUpDown, d.RefreshMilliSecondDelayStaticText, 1, 10000, 5}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.upDown.name());
        const int before = r.upDown.position();
        r.upDown.stepUp();
        EXPECT_EQ(r.upDown.position(), before + r.step);
        EXPECT_EQ(r.text.caption(), std::to_string(before + r.step));
        r.upDown.setPosition(r.max);
        r.upDown.stepUp();
        EXPECT_EQ(r.upDown.position(), r.max);
        r.upDown.setPosition(r.min);
        r.upDown.stepDown();
        EXPECT_EQ(r.upDown.position(), r.min);
        EXPECT_TRUE(r.text.showHint());
        EXPECT_FALSE(r.text.hint().empty());
    }

    // The hidden encryption strength shows its bits once moved; the hidden game key decrypts to empty.
    EXPECT_EQ(d.BitLevelStaticText.caption(), "???bit");
    d.EncryptionTrackBar.userSetPosition(20);
    EXPECT_EQ(d.BitLevelStaticText.caption(), "160bit");
    d.GameKeyEdit.setText("typed");
    d.DecryptButtonClick(&d.DecryptButton);
    EXPECT_EQ(d.GameKeyEdit.text(), "");
}

TEST_F(SettingsDialogTest, WithoutAFileTheDialogShowsTheDefaultsAndOkWritesAllEightKeys) {
    std::filesystem::remove(path("kalvoren.ini"));
    openSettings([](TcSettingsForm& d) {
        EXPECT_EQ(d.MasterServerAdressEdit.text(), "etqw-ipgetter.demonware.net");
        EXPECT_EQ(d.MasterServerPortEdit.text(), "80");
        EXPECT_EQ(d.AccountEdit.text(), "");
        EXPECT_EQ(d.PasswordMaskEdit.text(), "");
        EXPECT_EQ(d.UpdateMinutesUpDown.position(), 5);
        EXPECT_EQ(d.RefreshSecondsUpDown.position(), 30);
        EXPECT_EQ(d.RefreshMilliSecondDelayUpDown.position(), 10);
        EXPECT_EQ(d.ExePathEdit.text(), "");
        d.BitBtn1.click();
    });
    EXPECT_EQ(readFile("kalvoren.ini"),
              "[Servers]\r\nMasterServer.Adress=etqw-ipgetter.demonware.net\r\nMasterServer.Port=80\r\n"
              "[Profile]\r\nAccount.Name=\r\nAccount.Password=#\r\n"
              "[Settings]\r\nServerList.RequestTimerMinutes=5\r\nServerList.RefreshTimerSeconds=30\r\n"
              "ServerList.RefreshSpacerTimerMilliSeconds=10\r\n[Game]\r\nExePath=\r\n");
    EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(SettingsDialogTest, OkStoresThePasswordEncryptedAndTheWindowReadsTheNewSettings) {
    view.answerOpenDialog("/games/etqw/etqw.exe");
    openSettings([](TcSettingsForm& d) {
        d.MasterServerAdressEdit.userSetText("127.0.0.5");
        d.MasterServerPortEdit.userSetText("2700");
        d.AccountEdit.userSetText("  Bob ");
        d.PasswordMaskEdit.userSetText("  s3cret pw ");
        d.UpdateMinutesUpDown.stepUp();
        d.UpdateMinutesUpDown.stepUp();
        d.RefreshSecondsUpDown.stepDown();
        d.RefreshMilliSecondDelayUpDown.stepUp();
        d.PointOutVardexButton.click();
        d.BitBtn1.click();
    });
    ASSERT_EQ(view.openDialogs, std::vector<std::string>{"Point out your location of ET:QW"});

    const std::string file = readFile("kalvoren.ini");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    // Trimmed, and under the window's key.
    EXPECT_EQ(stored("Profile", "Account.Password"), EncryptSetting("s3cret pw", 56, form().SettingsKey));
    EXPECT_NE(file.find("Account.Name=  Bob \r\n"), std::string::npos);

    TcMainForm& f = form();
    EXPECT_EQ(f.MasterServerAddress, "127.0.0.5");
    EXPECT_EQ(f.MasterServerPort, "2700");
    EXPECT_EQ(f.AccountName, "Bob");
    EXPECT_EQ(f.AccountPassword, "s3cret pw");
    EXPECT_EQ(f.RequestInterval, 7 * 60000);
    EXPECT_EQ(f.RefreshInterval, 29 * 1000);
    EXPECT_EQ(f.QuerySpacing, 15);
    EXPECT_EQ(f.RequestServerListTimer.interval(), 420000u);
    EXPECT_EQ(f.RefreshServerListTimer.interval(), 29000u);
    EXPECT_EQ(f.QueryServerTimer.interval(), 15u);
    EXPECT_EQ(f.GameExePath, "/games/etqw/etqw.exe");
    for (const std::string& line : systemLog()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    // The next opening reads the file again.
    openSettings([](TcSettingsForm& d) {
        EXPECT_EQ(d.MasterServerAdressEdit.text(), "127.0.0.5");
        EXPECT_EQ(d.AccountEdit.text(), "Bob");
        EXPECT_EQ(d.PasswordMaskEdit.text(), "s3cret pw");
        EXPECT_EQ(d.UpdateMinutesStaticText.caption(), "7");
        EXPECT_EQ(d.RefreshSecondsUpDown.position(), 29);
        EXPECT_EQ(d.RefreshMilliSecondDelayUpDown.position(), 15);
        EXPECT_EQ(d.ExePathEdit.text(), "/games/etqw/etqw.exe");
    });
}

TEST_F(SettingsDialogTest, OkWithoutAChangeRewritesTheSameFileAndRestartsNoTimer) {
    openSettings([](TcSettingsForm& d) {
        d.PasswordMaskEdit.userSetText("pw");
        d.BitBtn1.click();
    });
    const std::string before = readFile("kalvoren.ini");

    TcMainForm& f = form();
    int ticks[3] = {0, 0, 0};
    TTimer* timers[3] = {&f.RequestServerListTimer, &f.RefreshServerListTimer, &f.QueryServerTimer};
    for (int i = 0; i < 3; ++i) {
        timers[i]->OnTimer = [&ticks, i] { ++ticks[i]; };
        timers[i]->setEnabled(true);
    }
    // One millisecond before all three periods (300000, 30000 and 10 ms) end together.
    advance(299999);
    const int counted[3] = {ticks[0], ticks[1], ticks[2]};
    openSettings([](TcSettingsForm& d) { d.BitBtn1.click(); });
    EXPECT_EQ(readFile("kalvoren.ini"), before);
    advance(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ticks[i], counted[i] + 1) << timers[i]->name();
}

TEST_F(SettingsDialogTest, TheCloseBoxWritesAndReadsNothing) {
    const std::string portBefore = form().MasterServerPort;
    const std::string onDisk = "[Servers]\r\nMasterServer.Adress=127.0.0.1\r\nMasterServer.Port=9999\r\n";
    view.answerOpenDialog(std::nullopt);
    view.answerOpenDialog("/games/etqw.exe");
    openSettings([&](TcSettingsForm& d) {
        d.PointOutVardexButton.click();
        EXPECT_EQ(d.ExePathEdit.text(), "");
        d.PointOutVardexButton.click();
        EXPECT_EQ(d.ExePathEdit.text(), "/games/etqw.exe");
        d.AccountEdit.userSetText("Eve");
        // Changed behind the dialog's back: a close must not read it into the window.
        writeFile("kalvoren.ini", onDisk);
        d.close();
    });
    EXPECT_EQ(readFile("kalvoren.ini"), onDisk);
    EXPECT_EQ(form().MasterServerPort, portBefore);
    EXPECT_EQ(form().GameExePath, "");
    EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(SettingsDialogTest, AnErrorIsShownTheDialogIsFreedAndTheMenuReturns) {
    const struct {
        const char* what;
        // Runs while the dialog is open and ends it.
        std::function<void(TcSettingsForm&)> act;
        std::string message;
    } cases[] = {
        {"a refused write",
         [this](TcSettingsForm& d) {
             // A folder stands where the settings file was: it cannot be written.
             std::filesystem::rename(path("kalvoren.ini"), path("kalvoren.ini.kept"));
             std::filesystem::create_directory(path("kalvoren.ini"));
             d.BitBtn1.click();
             std::filesystem::remove(path("kalvoren.ini"));
             std::filesystem::rename(path("kalvoren.ini.kept"), path("kalvoren.ini"));
         },
         "Unable to write to " + path("kalvoren.ini")},
        {"settings that overflow when read again",
         [this](TcSettingsForm& d) {
             d.BitBtn1.click();
             writeFile("kalvoren.ini",
                       "[Servers]\r\nMasterServer.Port=2800\r\n[Settings]\r\nServerList.RequestTimerMinutes="
                       "35792\r\n");
         },
         "Integer overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.messageBoxes.clear();
        openSettings(c.act);
        ASSERT_EQ(view.messageBoxes.size(), 1u);
        EXPECT_EQ(view.messageBoxes[0].text, c.message);
        EXPECT_EQ(form().findComponent("cSettingsForm"), nullptr);
    }
    // What was read before the overflow stands.
    EXPECT_EQ(form().MasterServerPort, "2800");
}

TEST_F(SettingsDialogTest, WithoutASettingsKeyTheStoredPasswordIsKept) {
    openSettings([](TcSettingsForm& d) {
        d.PasswordMaskEdit.userSetText("old pw");
        d.BitBtn1.click();
    });
    const std::string storedPassword = stored("Profile", "Account.Password");
    ASSERT_EQ(storedPassword.front(), '#');

    form().SettingsKey.fill(0);
    // The box shows empty, as the stored password cannot be read: OK with it untouched, and with a
    // new password typed.
    for (const char* typed : {"", "new pw"}) {
        SCOPED_TRACE(typed);
        view.messageBoxes.clear();
        openSettings([typed](TcSettingsForm& d) {
            EXPECT_EQ(d.PasswordMaskEdit.text(), "");
            if (*typed) d.PasswordMaskEdit.userSetText(typed);
            d.UpdateMinutesUpDown.stepUp();
            d.BitBtn1.click();
        });
        ASSERT_EQ(view.messageBoxes.size(), 1u);
        EXPECT_EQ(view.messageBoxes[0].text, "The password was not saved: the settings key is not available");
        EXPECT_EQ(stored("Profile", "Account.Password"), storedPassword);
        EXPECT_EQ(readFile("kalvoren.ini").find("new pw"), std::string::npos);
    }
    EXPECT_EQ(stored("Settings", "ServerList.RequestTimerMinutes"), "7");
}

}  // namespace
