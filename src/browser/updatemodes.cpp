// The update and refresh modes: automatic work on the two timers, or buttons whose timers only time
// their cool-downs.
#include "browser/cmainfrm.h"

namespace {

constexpr const char* AutomaticCaption = "* Automatic *";
constexpr const char* ManualCaption = "* Manual *";
constexpr std::uint32_t UpdateCoolDownMs = 5000;
constexpr std::uint32_t RefreshCoolDownMs = 1000;

// Switches one mode. Into manual mode the timer keeps running or stays stopped, so a running one
// ends the work button's cool-down on its next tick; back in automatic mode the timer runs again.
void toggleMode(bool& manual, TButton& toggle, TButton& workButton, TTimer& timer, std::uint32_t coolDownMs,
                std::int32_t automaticInterval) {
    if (!manual) {
        toggle.setCaption(ManualCaption);
        timer.setInterval(coolDownMs);
        workButton.setVisible(true);
        manual = true;
    } else {
        toggle.setCaption(AutomaticCaption);
        timer.setInterval(static_cast<std::uint32_t>(automaticInterval));
        workButton.setVisible(false);
        manual = false;
        timer.setEnabled(true);
    }
}

}  // namespace

void TcMainForm::ToggleUpdateButtonClick(TComponent*) {
    toggleMode(ManualUpdate, ToggleUpdateButton, ManualUpdateButton, RequestServerListTimer, UpdateCoolDownMs,
               RequestInterval);
    SendEditMemo.setFocus();
}

void TcMainForm::ToggleRefreshButtonClick(TComponent*) {
    toggleMode(ManualRefresh, ToggleRefreshButton, ManualRefreshButton, RefreshServerListTimer,
               RefreshCoolDownMs, RefreshInterval);
    SendEditMemo.setFocus();
}

void TcMainForm::ManualRefreshButtonClick(TComponent*) {
    if (BrowserHeldForGame()) return;
    ManualRefreshButton.setEnabled(false);
    // The button comes back on the refresh timer, which the query tick starts once the queue is empty.
    RefreshServerList();
    SendEditMemo.setFocus();
}
