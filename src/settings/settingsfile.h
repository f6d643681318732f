#pragma once
// Where the settings live, the sections and names of the main keys, and their defaults.
#include <string>

inline constexpr const char* SettingsFileName = "kalvoren.ini";

namespace SettingKeys {
inline constexpr const char* Servers = "Servers";
inline constexpr const char* Profile = "Profile";
inline constexpr const char* Settings = "Settings";
inline constexpr const char* Game = "Game";

inline constexpr const char* MasterServerAddress = "MasterServer.Adress";
inline constexpr const char* MasterServerPort = "MasterServer.Port";
inline constexpr const char* AccountName = "Account.Name";
inline constexpr const char* AccountPassword = "Account.Password";
inline constexpr const char* RequestMinutes = "ServerList.RequestTimerMinutes";
inline constexpr const char* RefreshSeconds = "ServerList.RefreshTimerSeconds";
inline constexpr const char* QuerySpacingMs = "ServerList.RefreshSpacerTimerMilliSeconds";
inline constexpr const char* ExePath = "ExePath";
}  // namespace SettingKeys

// The game's own master service.
inline constexpr const char* DefaultMasterServerAddress = "etqw-ipgetter.demonware.net";
inline constexpr const char* DefaultMasterServerPort = "80";
// The stored form of the empty password.
inline constexpr const char* DefaultAccountPassword = "#";
inline constexpr int DefaultRequestMinutes = 5;
inline constexpr int DefaultRefreshSeconds = 30;
inline constexpr int DefaultQuerySpacingMs = 10;

// The settings file as it is read (the files folder's read order) and where it is written.
std::string SettingsFilePath();
std::string SettingsWritePath();
