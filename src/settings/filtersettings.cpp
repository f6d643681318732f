// The filter panel's state in the settings file: read once at start-up, written at shutdown and before
// each game launch.
#include "settings/filtersettings.h"

#include "browser/cmainfrm.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "settings/settingsfile.h"

namespace {

constexpr const char* Section = "Settings";

// One key and the control it stores; exactly one of the three controls is set. The table's order is
// the order of reading and writing.
struct FilterKey {
    const char* name;
    TCheckBox TcMainForm::*box;
    TEdit TcMainForm::*edit;
    TComboBox TcMainForm::*combo;
    int def;
};

const FilterKey FilterKeys[] = {
    {"Filters.FilterListOnUpdate", &TcMainForm::FilterCheckBox, nullptr, nullptr, 2},
    {"Filters.ServerName", nullptr, &TcMainForm::Filter_NameEdit, nullptr, 0},
    {"Filters.InvertedNameSearch", &TcMainForm::NameNOTCheckBox, nullptr, nullptr, 0},
    {"Filters.PingSelection", nullptr, nullptr, &TcMainForm::Filter_PingComboBox, 0},
    {"Filters.RulesSelection", nullptr, nullptr, &TcMainForm::Filter_RulesModeComboBox, 0},
    {"Filters.BaseModeSelection", nullptr, nullptr, &TcMainForm::Filter_BaseModeComboBox, 0},
    {"Filters.VersionSelection", nullptr, nullptr, &TcMainForm::Filter_VersionComboBox, 0},
    {"Filters.Passworded", &TcMainForm::Filter_PasswordedCheckBox, nullptr, nullptr, 2},
    {"Filters.FullServer", &TcMainForm::Filter_FullServerCheckBox, nullptr, nullptr, 2},
    {"Filters.EmptyServer", &TcMainForm::Filter_EmptyServerCheckBox, nullptr, nullptr, 2},
    {"Filters.BotsEnabled", &TcMainForm::Filter_BotServerCheckBox, nullptr, nullptr, 2},
    {"Filters.FriendsOnServer", &TcMainForm::Filter_ScanForFriendsCheckBox, nullptr, nullptr, 2},
    {"Filters.FavoriteServers", &TcMainForm::Filter_FavoritServerCheckBox, nullptr, nullptr, 2},
};

}  // namespace

std::int32_t CheckBoxStateToInt(TCheckBoxState State) {
    switch (State) {
        case TCheckBoxState::Unchecked:
            return 0;
        case TCheckBoxState::Checked:
            return 1;
        case TCheckBoxState::Grayed:
            break;
    }
    return 2;
}

TCheckBoxState IntToCheckBoxState(std::int32_t Value) {
    if (Value == 0) return TCheckBoxState::Unchecked;
    if (Value == 1) return TCheckBoxState::Checked;
    return TCheckBoxState::Grayed;
}

void TcMainForm::SaveFilterSettings() {
    TIniFile ini(SettingsFilePath(), SettingsWritePath());
    for (const FilterKey& key : FilterKeys) {
        if (key.box)
            ini.writeInteger(Section, key.name, CheckBoxStateToInt((this->*key.box).state()));
        else if (key.edit)
            ini.writeString(Section, key.name, (this->*key.edit).text());
        else
            ini.writeInteger(Section, key.name, (this->*key.combo).itemIndex());
    }
}

void TcMainForm::LoadFilterSettings() {
    const std::string path = SettingsFilePath();
    // The ini reader takes a file it cannot read for an empty one. Failing here keeps the shutdown
    // from saving over it, which would lose every setting the file holds.
    if (plat::fileExists(path)) plat::readWholeFile(path);
    const TIniFile ini(path);
    for (const FilterKey& key : FilterKeys) {
        if (key.box)
            (this->*key.box).setState(IntToCheckBoxState(ini.readInteger(Section, key.name, key.def)));
        else if (key.edit)
            (this->*key.edit).setText(ini.readString(Section, key.name, ""));
        else
            (this->*key.combo).setItemIndex(ini.readInteger(Section, key.name, key.def));
    }
    // Runs only at start-up, while the panel is hidden: this shows it.
    if (FilterCheckBox.checked()) ToggleFiltersButtonClick(nullptr);
}
