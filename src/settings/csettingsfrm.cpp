#include "settings/csettingsfrm.h"

#include <initializer_list>
#include <stdexcept>

#include "browser/cmainfrm.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/text.h"
#include "settings/encryptedvalue.h"
#include "settings/settingsfile.h"

namespace {

constexpr int SettingsKeyLength = 56;

const char* const WarningText =
    "Never give out your account information or game key to anyone. Neither Splash Damage, id Software "
    "nor Quillon will ever ask you for this information - we don't need too!           "
    "Please report any such requests.";

void place(TControl& control, TControl& parent, int left, int top, int width, int height) {
    control.setParent(&parent);
    control.setBounds(left, top, width, height);
}

void placeLabel(TLabel& label, TControl& parent, const char* caption, int left, int top, int width) {
    place(label, parent, left, top, width, 13);
    label.setCaption(caption);
}

void placeEdit(TEdit& edit, TControl& parent, int left, int top, int width) {
    place(edit, parent, left, top, width, 21);
    edit.setTabStop(true);
}

// The settings key lives in the main window; the dialog has no copy of its own.
const CipherKeyArray& settingsKey() {
    if (!cMainForm) throw std::logic_error("The settings dialog needs the main window");
    return cMainForm->SettingsKey;
}

}  // namespace

TcSettingsForm::TcSettingsForm(TComponent* Owner) : TForm(Owner, "cSettingsForm") {
    createComponents();
    FormCreate();
}

void TcSettingsForm::createComponents() {
    setCaption("Settings");
    setBorderStyle(TFormBorderStyle::Dialog);
    setPosition(TPosition::Designed);
    setBounds(361, 188, 322, 342);
    setClientSize(322, 342);
    setFont(TFont{"MS Sans Serif", 8});

    place(ConnectPanel, *this, 0, 0, 322, 313);
    ConnectPanel.setAlign(TAlign::Top);
    // Children are placed in tab order: the view walks them in this order.
    placeConnectControls();
    placeIntervals();

    placeLabel(ExePathLabel, ConnectPanel, "Location of ET:QW ExeFile", 16, 174, 126);
    placeEdit(ExePathEdit, ConnectPanel, 16, 188, 273);
    // Changed only through "...", so the path is always one the file dialog gave.
    ExePathEdit.setReadOnly(true);
    place(PointOutVardexButton, ConnectPanel, 288, 188, 20, 20);
    PointOutVardexButton.setCaption("...");
    PointOutVardexButton.setTabStop(true);

    place(Label11, ConnectPanel, 8, 216, 305, 57);
    Label11.setCaption(WarningText);
    Label11.setWordWrap(true);

    place(BitBtn1, ConnectPanel, 120, 280, 75, 25);
    BitBtn1.setKind(TBitBtnKind::Ok);
    BitBtn1.setTabStop(true);

    placeHiddenControls();

    place(Label8, *this, 0, 320, 321, 13);
    Label8.setAlignment(TAlignment::Center);
    // One line across the dialog's width: the desktop's sans faces run wider than the dialog's own.
    Label8.setFont(TFont{"", 7});
    Label8.setCaption("All information is saved in kalvoren.ini - important data is encrypted.");

    OpenDialog1.setDefaultExt("*.exe");
    OpenDialog1.setFileName("etqw.exe");
    OpenDialog1.setFilter("ET:QW Executable|etqw.exe|All Files|*.*");
    OpenDialog1.setTitle("Point out your location of ET:QW");

    BitBtn1.OnClick = [this](TComponent* s) { BitBtn1Click(s); };
    PointOutVardexButton.OnClick = [this](TComponent* s) { PointOutVardexButtonClick(s); };
    DecryptButton.OnClick = [this](TComponent* s) { DecryptButtonClick(s); };
    GameKeyEdit.OnChange = [this](TComponent* s) { GameKeyEditChange(s); };
    EncryptionTrackBar.OnChange = [this](TComponent* s) { EncryptionTrackBarChange(s); };
}

void TcSettingsForm::placeConnectControls() {
    placeLabel(KelvorAdressLabel, ConnectPanel, "Tellwick", 8, 14, 40);
    placeEdit(KelvorAdressEdit, ConnectPanel, 64, 12, 169);
    placeLabel(KelvorPortLabel, ConnectPanel, "Port", 240, 14, 19);
    placeEdit(KelvorPortEdit, ConnectPanel, 264, 12, 41);
    for (TControl* c : std::initializer_list<TControl*>{&KelvorAdressLabel, &KelvorAdressEdit,
                                                        &KelvorPortLabel, &KelvorPortEdit})
        c->setEnabled(false);

    placeLabel(MasterServerAdressLabel, ConnectPanel, "MasterSrv.", 8, 44, 51);
    placeEdit(MasterServerAdressEdit, ConnectPanel, 64, 40, 169);
    placeLabel(MasterServerPortLabel, ConnectPanel, "Port", 240, 44, 19);
    placeEdit(MasterServerPortEdit, ConnectPanel, 264, 40, 41);
    placeLabel(AccountLabel, ConnectPanel, "Account", 8, 82, 40);
    placeEdit(AccountEdit, ConnectPanel, 64, 80, 89);
    placeLabel(PasswordLabel, ConnectPanel, "Password", 160, 82, 46);
    placeEdit(PasswordMaskEdit, ConnectPanel, 216, 80, 89);
    PasswordMaskEdit.setPasswordChar('*');
}

void TcSettingsForm::placeIntervals() {
    struct Interval {
        TLabel& label;
        const char* caption;
        int labelLeft, labelWidth;
        TStaticText& text;
        int textLeft;
        TUpDown& upDown;
        int min, max, increment, initial;
        const char* hint;
    };
    const Interval intervals[] = {
        {UpdateMinutesLabel, "Update Int. (mm)", 16, 82, UpdateMinutesStaticText, 16, UpdateMinutesUpDown, 1,
         90, 1, 5,
         "How many minutes to wait before performing a full ServerList Query against the Master Server"},
        {RefreshSecondsLabel, "Refresh Int. (ss)", 120, 82, RefreshSecondsStaticText, 120,
         RefreshSecondsUpDown, 1, 3600, 1, 30, "How many seconds to wait between Server Refreshs"},
        {RefreshMilliSecondDelayLabel, "Refresh Delay (ms)", 216, 96, RefreshMilliSecondDelayStaticText, 224,
         RefreshMilliSecondDelayUpDown, 1, 10000, 5, 10, "How many ms to space each Refresh Request with"},
    };
    for (const Interval& i : intervals) {
        placeLabel(i.label, ConnectPanel, i.caption, i.labelLeft, 128, i.labelWidth);
        // The number is set only by the arrows; the user cannot type into it.
        place(i.text, ConnectPanel, i.textLeft, 144, 65, 17);
        i.text.setAlignment(TAlignment::Right);
        i.text.setBorderStyle(TStaticBorderStyle::Sunken);
        i.text.setHint(i.hint);
        i.text.setShowHint(true);
        place(i.upDown, ConnectPanel, i.textLeft + 65, 144, 15, 17);
        i.upDown.setRange(i.min, i.max);
        i.upDown.setIncrement(i.increment);
        i.upDown.setAssociate(&i.text);
        i.upDown.setPosition(i.initial);
    }
}

void TcSettingsForm::placeHiddenControls() {
    placeLabel(NickLabel, ConnectPanel, "Nickname", 16, 228, 48);
    placeEdit(NickEdit, ConnectPanel, 72, 224, 89);
    placeLabel(SecondaryNickLabel, ConnectPanel, "Secondary", 168, 228, 51);
    placeEdit(SecondaryNickEdit, ConnectPanel, 224, 224, 89);
    placeLabel(GameKeyLabel, ConnectPanel, "Game Key", 16, 256, 48);
    placeEdit(GameKeyEdit, ConnectPanel, 72, 252, 225);
    GameKeyEdit.setMaxLength(35);
    place(DecryptButton, ConnectPanel, 296, 252, 21, 21);
    DecryptButton.setCaption("...");
    placeLabel(EncryptionLabel, ConnectPanel, "Encryption-strength for communications over Kelvor", 16, 256,
               253);
    place(EncryptionTrackBar, ConnectPanel, 16, 272, 273, 25);
    EncryptionTrackBar.setRange(0, 56);
    // Set before its handler is wired, so the caption keeps its placeholder.
    EncryptionTrackBar.setPosition(16);
    place(BitLevelStaticText, ConnectPanel, 282, 274, 33, 17);
    BitLevelStaticText.setCaption("???bit");
    for (TControl* c : std::initializer_list<TControl*>{
             &NickLabel, &NickEdit, &SecondaryNickLabel, &SecondaryNickEdit, &GameKeyLabel, &GameKeyEdit,
             &DecryptButton, &EncryptionLabel, &EncryptionTrackBar, &BitLevelStaticText})
        c->setVisible(false);
}

void TcSettingsForm::FormCreate() {
    const TIniFile ini(SettingsFilePath());
    MasterServerAdressEdit.setText(
        ini.readString(SettingKeys::Servers, SettingKeys::MasterServerAddress, DefaultMasterServerAddress));
    MasterServerPortEdit.setText(
        ini.readString(SettingKeys::Servers, SettingKeys::MasterServerPort, DefaultMasterServerPort));
    AccountEdit.setText(ini.readString(SettingKeys::Profile, SettingKeys::AccountName, ""));
    PasswordMaskEdit.setText(DecryptSetting(
        ini.readString(SettingKeys::Profile, SettingKeys::AccountPassword, DefaultAccountPassword),
        SettingsKeyLength, settingsKey()));
    // A stored value outside a range shows as the nearest end, and OK writes that end back.
    UpdateMinutesUpDown.setPosition(
        ini.readInteger(SettingKeys::Settings, SettingKeys::RequestMinutes, DefaultRequestMinutes));
    RefreshSecondsUpDown.setPosition(
        ini.readInteger(SettingKeys::Settings, SettingKeys::RefreshSeconds, DefaultRefreshSeconds));
    RefreshMilliSecondDelayUpDown.setPosition(
        ini.readInteger(SettingKeys::Settings, SettingKeys::QuerySpacingMs, DefaultQuerySpacingMs));
    ExePathEdit.setText(ini.readString(SettingKeys::Game, SettingKeys::ExePath, ""));
    m_gameKeyChanged = false;
}

void TcSettingsForm::BitBtn1Click(TComponent*) {
    TIniFile ini(SettingsFilePath(), SettingsWritePath());
    ini.writeString(SettingKeys::Servers, SettingKeys::MasterServerAddress, MasterServerAdressEdit.text());
    ini.writeString(SettingKeys::Servers, SettingKeys::MasterServerPort, MasterServerPortEdit.text());
    ini.writeString(SettingKeys::Profile, SettingKeys::AccountName, AccountEdit.text());

    // Without a usable settings key a password cannot be stored encrypted, not even the empty one
    // ("#"): the box then shows empty whatever is stored, so an OK would wipe the stored password. It
    // is kept, never stored in clear, and the user is told once the rest is written.
    const std::string encrypted =
        EncryptSetting(plat::trim(PasswordMaskEdit.text()), SettingsKeyLength, settingsKey());
    const bool passwordStored = !encrypted.empty();
    if (passwordStored) ini.writeString(SettingKeys::Profile, SettingKeys::AccountPassword, encrypted);

    ini.writeInteger(SettingKeys::Settings, SettingKeys::RequestMinutes, UpdateMinutesUpDown.position());
    ini.writeInteger(SettingKeys::Settings, SettingKeys::RefreshSeconds, RefreshSecondsUpDown.position());
    ini.writeInteger(SettingKeys::Settings, SettingKeys::QuerySpacingMs,
                     RefreshMilliSecondDelayUpDown.position());
    ini.writeString(SettingKeys::Game, SettingKeys::ExePath, ExePathEdit.text());
    if (!passwordStored) throw Exception("The password was not saved: the settings key is not available");
}

void TcSettingsForm::PointOutVardexButtonClick(TComponent*) {
    if (OpenDialog1.execute()) ExePathEdit.setText(OpenDialog1.fileName());
}

void TcSettingsForm::DecryptButtonClick(TComponent*) {
    GameKeyEdit.setText(DecryptSetting(m_gameKey, SettingsKeyLength, settingsKey()));
    m_gameKeyChanged = false;
}

void TcSettingsForm::GameKeyEditChange(TComponent*) { m_gameKeyChanged = true; }

void TcSettingsForm::EncryptionTrackBarChange(TComponent*) {
    BitLevelStaticText.setCaption(std::to_string(EncryptionTrackBar.position() * 8) + "bit");
}
