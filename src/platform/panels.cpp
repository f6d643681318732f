#include "platform/panels.h"

#include <algorithm>

#include "platform/dispatch.h"

void TPanel::setBevelOuter(TBevelCut b) {
    if (m_bevelOuter == b) return;
    m_bevelOuter = b;
    notify(Change::Property);
}

TSplitter::TSplitter(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {
    setCursor(TCursor::VSplit);
}

bool TSplitter::tryResize(int newSize, int maxSize) {
    newSize = std::max(std::min(newSize, maxSize), m_minSize);
    bool accept = true;
    if (OnCanResize) {
        bool ran = false;
        plat::runHandler([&] {
            OnCanResize(this, newSize, accept);
            ran = true;
        });
        if (!ran) return false;
    }
    if (!accept || newSize < m_minSize) return false;
    if (m_resizeControl) {
        if (m_resizeControl->align() == TAlign::Left || m_resizeControl->align() == TAlign::Right)
            m_resizeControl->setWidth(newSize);
        else
            m_resizeControl->setHeight(newSize);
    }
    return true;
}

void TLabel::setAlignment(TAlignment a) {
    if (m_alignment == a) return;
    m_alignment = a;
    notify(Change::Property);
}

void TLabel::setWordWrap(bool w) {
    if (m_wordWrap == w) return;
    m_wordWrap = w;
    notify(Change::Property);
}

void TStaticText::setAlignment(TAlignment a) {
    if (m_alignment == a) return;
    m_alignment = a;
    notify(Change::Property);
}

void TStaticText::setBorderStyle(TStaticBorderStyle b) {
    if (m_borderStyle == b) return;
    m_borderStyle = b;
    notify(Change::Property);
}

// --- TTabControl ---

int TTabControl::addTab(const std::string& caption) {
    insertTab(tabCount(), caption);
    return tabCount() - 1;
}

void TTabControl::insertTab(int index, const std::string& caption) {
    index = std::clamp(index, 0, tabCount());
    m_tabs.insert(m_tabs.begin() + index, caption);
    if (m_tabIndex >= index) ++m_tabIndex;
    notify(Change::Inserted, index, 1);
}

void TTabControl::deleteTab(int index) {
    if (index < 0 || index >= tabCount()) return;
    m_tabs.erase(m_tabs.begin() + index);
    bool selectionMoved = m_tabIndex >= index;
    if (m_tabIndex == index)
        m_tabIndex = -1;
    else if (m_tabIndex > index)
        --m_tabIndex;
    notify(Change::Removed, index, 1);
    if (selectionMoved) notify(Change::Selection, m_tabIndex);
}

void TTabControl::setTab(int index, const std::string& caption) {
    if (index < 0 || index >= tabCount() || m_tabs[static_cast<std::size_t>(index)] == caption) return;
    m_tabs[static_cast<std::size_t>(index)] = caption;
    notify(Change::Updated, index);
}

void TTabControl::clearTabs() {
    if (m_tabs.empty()) return;
    m_tabs.clear();
    m_tabIndex = -1;
    notify(Change::Reset);
}

void TTabControl::setTabIndex(int index) {
    if (index < -1 || index >= tabCount()) index = -1;
    if (m_tabIndex == index) return;
    m_tabIndex = index;
    notify(Change::Selection, index);
}

void TTabControl::setStyle(TTabStyle s) {
    if (m_style == s) return;
    m_style = s;
    notify(Change::Property);
}

void TTabControl::setMultiLine(bool m) {
    if (m_multiLine == m) return;
    m_multiLine = m;
    notify(Change::Property);
}

void TTabControl::userSelectTab(int index) {
    int before = m_tabIndex;
    setTabIndex(index);
    if (m_tabIndex != before && OnChange) plat::runHandler([this] { OnChange(this); });
}

// --- TStatusBar ---

int TStatusBar::addPanel(const std::string& text, int width, TAlignment alignment) {
    m_panels.push_back({text, width, alignment});
    notify(Change::Reset);
    return static_cast<int>(m_panels.size()) - 1;
}

void TStatusBar::setPanelText(int i, const std::string& text) {
    if (i < 0 || i >= static_cast<int>(m_panels.size())) return;
    auto& panel = m_panels[static_cast<std::size_t>(i)];
    if (panel.text == text) return;
    panel.text = text;
    notify(Change::Updated, i);
}

// --- TUpDown ---

void TUpDown::setRange(int min, int max) {
    if (max < min) std::swap(min, max);
    m_min = min;
    m_max = max;
    int before = m_position;
    m_position = std::clamp(m_position, m_min, m_max);
    notify(Change::Property);
    if (m_position != before) showInAssociate();
}

void TUpDown::setPosition(int position) {
    position = std::clamp(position, m_min, m_max);
    if (position == m_position) {
        showInAssociate();
        return;
    }
    m_position = position;
    notify(Change::Property);
    showInAssociate();
}

void TUpDown::setAssociate(TControl* control) {
    m_associate = control;
    showInAssociate();
}

void TUpDown::showInAssociate() {
    if (m_associate) m_associate->setCaption(std::to_string(m_position));
}

void TUpDown::step(long long delta) {
    long long target = std::clamp<long long>(m_position + delta, m_min, m_max);
    int before = m_position;
    setPosition(static_cast<int>(target));
    if (m_position != before && OnChange) plat::runHandler([this] { OnChange(this); });
}

void TUpDown::stepUp() { step(m_increment); }
void TUpDown::stepDown() { step(-static_cast<long long>(m_increment)); }

// --- TTrackBar ---

void TTrackBar::setRange(int min, int max) {
    if (max < min) std::swap(min, max);
    m_min = min;
    m_max = max;
    notify(Change::Property);
    setPosition(m_position);
}

bool TTrackBar::assign(int position) {
    position = std::clamp(position, m_min, m_max);
    if (position == m_position) return false;
    m_position = position;
    notify(Change::Property);
    return true;
}

void TTrackBar::setPosition(int position) {
    if (assign(position) && OnChange) OnChange(this);
}

void TTrackBar::userSetPosition(int position) {
    if (assign(position) && OnChange) plat::runHandler([this] { OnChange(this); });
}
