// Reading the main settings into the window and the intervals of its timers.
#include "browser/cmainfrm.h"
#include "platform/application.h"
#include "platform/inifile.h"
#include "platform/text.h"
#include "settings/encryptedvalue.h"
#include "settings/settingsfile.h"

namespace K = SettingKeys;

std::string SettingsFilePath() { return Application.readPath(SettingsFileName); }
std::string SettingsWritePath() { return Application.writePath(SettingsFileName); }

void TcMainForm::LoadSettings() {
    const TIniFile ini(SettingsFilePath());
    MasterServerAddress = ini.readString(K::Servers, K::MasterServerAddress, DefaultMasterServerAddress);
    MasterServerPort = ini.readString(K::Servers, K::MasterServerPort, DefaultMasterServerPort);
    AccountName = ini.readString(K::Profile, K::AccountName, "");
    AccountPassword = DecryptSetting(ini.readString(K::Profile, K::AccountPassword, DefaultAccountPassword),
                                     56, SettingsKey);

    // An interval that does not fit its millisecond count raises here; the keys after it keep their
    // values and are not read.
    RequestInterval =
        plat::checkedMul(ini.readInteger(K::Settings, K::RequestMinutes, DefaultRequestMinutes), 60000);
    RequestServerListTimer.setInterval(static_cast<std::uint32_t>(RequestInterval));
    RefreshInterval =
        plat::checkedMul(ini.readInteger(K::Settings, K::RefreshSeconds, DefaultRefreshSeconds), 1000);
    RefreshServerListTimer.setInterval(static_cast<std::uint32_t>(RefreshInterval));
    QuerySpacing = ini.readInteger(K::Settings, K::QuerySpacingMs, DefaultQuerySpacingMs);
    QueryServerTimer.setInterval(static_cast<std::uint32_t>(QuerySpacing));
    GameExePath = ini.readString(K::Game, K::ExePath, "");
}

void TcMainForm::LoadDefaultSettings() {
    MasterServerAddress = DefaultMasterServerAddress;
    MasterServerPort = DefaultMasterServerPort;
    AccountName.clear();
    AccountPassword.clear();
    RequestInterval = DefaultRequestMinutes * 60000;
    RequestServerListTimer.setInterval(static_cast<std::uint32_t>(RequestInterval));
    RefreshInterval = DefaultRefreshSeconds * 1000;
    RefreshServerListTimer.setInterval(static_cast<std::uint32_t>(RefreshInterval));
    QuerySpacing = DefaultQuerySpacingMs;
    QueryServerTimer.setInterval(static_cast<std::uint32_t>(QuerySpacing));
    GameExePath.clear();
}
