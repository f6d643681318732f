#pragma once
// A main window built headless for a test: a fresh executable folder with its own kalvoren.ini, the
// poll loop on a manual clock as the current loop, and a scripted view.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/scratchform.h"
#include "support/scripted_view.h"

class MainFormFixture : public ::testing::Test, public ScratchForm {
protected:
    // The window goes while the view it may still call lives.
    ~MainFormFixture() override { destroyForm(); }

    // The lines of "#System" without their time stamps.
    std::vector<std::string> systemLog() const;
    bool systemLogHas(const std::string& text) const;
    // How many lines of "#System" are exactly this text.
    int logCount(const std::string& text) const;

    // Serves loopback traffic (real time, the manual clock stays) until done() or the time-out.
    bool pumpUntil(const std::function<bool()>& done, int realTimeoutMs = 2000);
    // Moves the manual clock on, firing the timers that come due.
    void advance(std::int64_t ms) { loop.advance(ms); }

    ScriptedView view;
};

// Removes the time stamp ("[hh:mm:ss] " in the C locale) of a log line.
std::string withoutTimeStamp(const std::string& line);
