#pragma once
// Containers and passive controls: panel, group box, splitter, labels, static texts, tab control,
// status bar, up-down and track bar.
#include <climits>
#include <string>
#include <vector>

#include "platform/control.h"

enum class TBevelCut { None, Lowered, Raised };

class TPanel : public TControl {
public:
    using TControl::TControl;
    TBevelCut bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut b);

private:
    TBevelCut m_bevelOuter = TBevelCut::Raised;
};

class TGroupBox : public TControl {
public:
    using TControl::TControl;
};

using TCanResizeEvent = std::function<void(TComponent* sender, int& newSize, bool& accept)>;

// Resizes the control aligned against it (resizeControl): its height for top and bottom alignment,
// its width for left and right alignment.
class TSplitter : public TControl {
public:
    TSplitter(TComponent* owner, std::string name);

    int minSize() const { return m_minSize; }
    void setMinSize(int n) { m_minSize = n; }
    TControl* resizeControl() const { return m_resizeControl; }
    void setResizeControl(TControl* control) { m_resizeControl = control; }

    TCanResizeEvent OnCanResize;

    // The user drags the bar so that the resized control would be newSize pixels. The drag stops at
    // minSize and at maxSize (the room the other side leaves; minSize wins when they cross), then
    // OnCanResize may veto it (or change the size). Returns whether it was applied.
    bool tryResize(int newSize, int maxSize = INT_MAX);

private:
    int m_minSize = 30;
    TControl* m_resizeControl = nullptr;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment a);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool w);

private:
    TAlignment m_alignment = TAlignment::Left;
    bool m_wordWrap = false;
};

enum class TStaticBorderStyle { None, Single, Sunken };

class TStaticText : public TControl {
public:
    using TControl::TControl;
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment a);
    TStaticBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TStaticBorderStyle b);

private:
    TAlignment m_alignment = TAlignment::Left;
    TStaticBorderStyle m_borderStyle = TStaticBorderStyle::None;
};

enum class TTabStyle { Tabs, Buttons, FlatButtons };

// Tabs notify Inserted / Removed / Updated with the tab's index, the tab index as Selection.
class TTabControl : public TControl {
public:
    using TControl::TControl;

    const std::vector<std::string>& tabs() const { return m_tabs; }
    int tabCount() const { return static_cast<int>(m_tabs.size()); }
    const std::string& tab(int i) const { return m_tabs.at(static_cast<std::size_t>(i)); }
    int addTab(const std::string& caption);
    void insertTab(int index, const std::string& caption);
    // Removing the selected tab leaves none selected; the selected tab keeps being selected otherwise.
    void deleteTab(int index);
    void setTab(int index, const std::string& caption);
    void clearTabs();

    // -1: no tab selected. Code changes raise no OnChange.
    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);

    TTabStyle style() const { return m_style; }
    void setStyle(TTabStyle s);
    bool multiLine() const { return m_multiLine; }
    void setMultiLine(bool m);

    TNotifyEvent OnChange;

    // The user selected a tab (the view): OnChange runs guarded when the index changed.
    void userSelectTab(int index);

private:
    std::vector<std::string> m_tabs;
    int m_tabIndex = -1;
    TTabStyle m_style = TTabStyle::Tabs;
    bool m_multiLine = false;
};

struct TStatusPanel {
    std::string text;
    int width = 50;
    TAlignment alignment = TAlignment::Left;
};

// Panels notify Updated (index) for a new text, Reset when panels are added.
class TStatusBar : public TControl {
public:
    using TControl::TControl;
    const std::vector<TStatusPanel>& panels() const { return m_panels; }
    int addPanel(const std::string& text, int width, TAlignment alignment = TAlignment::Left);
    const std::string& panelText(int i) const { return m_panels.at(static_cast<std::size_t>(i)).text; }
    void setPanelText(int i, const std::string& text);

private:
    std::vector<TStatusPanel> m_panels;
};

// Position within [min, max]; the associated control's caption shows it.
class TUpDown : public TControl {
public:
    using TControl::TControl;

    int min() const { return m_min; }
    int max() const { return m_max; }
    void setRange(int min, int max);
    int position() const { return m_position; }
    // Clamped to the range.
    void setPosition(int position);
    int increment() const { return m_increment; }
    void setIncrement(int n) { m_increment = n; }
    TControl* associate() const { return m_associate; }
    void setAssociate(TControl* control);

    TNotifyEvent OnChange;

    // The user pressed an arrow: one increment, stopping at the ends; OnChange runs guarded.
    void stepUp();
    void stepDown();

private:
    void step(long long delta);
    void showInAssociate();

    int m_min = 0, m_max = 100, m_position = 0, m_increment = 1;
    TControl* m_associate = nullptr;
};

class TTrackBar : public TControl {
public:
    using TControl::TControl;

    int min() const { return m_min; }
    int max() const { return m_max; }
    void setRange(int min, int max);
    int position() const { return m_position; }
    // Clamped; a change runs OnChange (unguarded from code).
    void setPosition(int position);

    TNotifyEvent OnChange;

    // The user moved the thumb (the view); OnChange runs guarded.
    void userSetPosition(int position);

private:
    bool assign(int position);

    int m_min = 0, m_max = 10, m_position = 0;
};
