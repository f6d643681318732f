#include "platform/control.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/dispatch.h"
#include "platform/forms.h"
#include "platform/view.h"

TControl::TControl(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

TControl::~TControl() {
    if (Screen.activeControl() == this) Screen.setActiveControl(nullptr);
    for (TControl* c : m_controls) c->m_parent = nullptr;
    if (m_parent) {
        auto& list = m_parent->m_controls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TControl::setParent(TControl* parent) {
    if (parent == m_parent || parent == this) return;
    if (m_parent) {
        auto& list = m_parent->m_controls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_parent = parent;
    if (m_parent) m_parent->m_controls.push_back(this);
    notify(Change::Property);
}

void TControl::setBounds(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height) return;
    const int grownWidth = width - m_width, grownHeight = height - m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Children anchored to the right or bottom edge keep their distance to it (stretching when
    // anchored to the opposite edge too), before anyone lays this control out anew.
    for (TControl* c : m_controls) {
        if (c->m_align != TAlign::None) continue;
        int l = c->m_left, t = c->m_top, w = c->m_width, h = c->m_height;
        if (c->m_anchors & ak::Right) (c->m_anchors & ak::Left ? w : l) += grownWidth;
        if (c->m_anchors & ak::Bottom) (c->m_anchors & ak::Top ? h : t) += grownHeight;
        c->setBounds(l, t, w, h);
    }
    notify(Change::Property);
}

namespace {
template <class T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void TControl::setAlign(TAlign align) {
    if (assign(m_align, align)) notify(Change::Property);
}
void TControl::setVisible(bool visible) {
    if (assign(m_visible, visible)) notify(Change::Property);
}
void TControl::setEnabled(bool enabled) {
    if (assign(m_enabled, enabled)) notify(Change::Property);
}
void TControl::setCaption(const std::string& caption) {
    if (assign(m_caption, caption)) notify(Change::Property);
}
void TControl::setHint(const std::string& hint) {
    if (assign(m_hint, hint)) notify(Change::Property);
}
void TControl::setShowHint(bool show) {
    if (assign(m_showHint, show)) notify(Change::Property);
}
void TControl::setTabStop(bool tabStop) {
    if (assign(m_tabStop, tabStop)) notify(Change::Property);
}
void TControl::setFont(const TFont& font) {
    if (assign(m_font, font)) notify(Change::Property);
}
void TControl::setCursor(TCursor cursor) {
    if (assign(m_cursor, cursor)) notify(Change::Property);
}

bool TControl::reachable() const {
    for (const TControl* c = this; c; c = c->m_parent) {
        // A form's own visibility is the view's business: a form being set up or tested headless counts.
        if (dynamic_cast<const TForm*>(c)) break;
        if (!c->m_visible || !c->m_enabled) return false;
    }
    return true;
}

void TControl::setFocus() {
    // A hidden or disabled control cannot take the focus; asking for it changes nothing.
    if (!reachable()) return;
    Screen.setActiveControl(this);
    Application.view().setFocus(*this);
}

bool TControl::focused() const { return Screen.activeControl() == this; }

void TControl::runClick() {
    if (OnClick) plat::runHandler([this] { OnClick(this); });
}

void TControl::click() {
    if (reachable()) runClick();
}

void TControl::mouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!reachable() || !OnMouseDown) return;
    plat::runHandler([&] { OnMouseDown(this, button, shift, x, y); });
}
