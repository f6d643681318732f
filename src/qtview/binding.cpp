#include "qtview/binding.h"

#include "qtview/formview.h"
#include "qtview/qttext.h"

namespace qtview {

ControlBinding::ControlBinding(FormView& form, TControl& control, QWidget* widget)
    : m_form(form), m_control(&control), m_widget(widget), m_focusPolicy(widget->focusPolicy()) {}

ControlBinding::~ControlBinding() = default;

ControlBinding::LayoutKey ControlBinding::layoutKey() const {
    const TControl& c = *m_control;
    return {c.parent(), {c.left(), c.top(), c.width(), c.height()}, c.align(), c.visible()};
}

void ControlBinding::handle(const Change& change) {
    if (!m_control) return;
    switch (change.kind) {
        case Change::Property: {
            syncProperties();
            const LayoutKey key = layoutKey();
            if (key == m_key) return;
            m_key = key;
            applyGeometry();
            // The siblings move with it; inside a layout pass the parent is already at it.
            if (!m_form.inLayout())
                if (ControlBinding* parent = m_form.binding(m_control->parent())) parent->relayout();
            relayout();
            return;
        }
        default:
            contentsChanged(change);
    }
}

void ControlBinding::contentsChanged(const Change& change) {
    if (change.kind == Change::Reset) syncContents();
}

void ControlBinding::syncAll() {
    if (!m_control) return;
    syncProperties();
    syncContents();
    m_key = layoutKey();
    applyGeometry();
}

void ControlBinding::syncProperties() {
    TControl& c = *m_control;
    QWidget* w = m_widget;
    if (!w) return;
    // Called on every property change (a caption that counts servers changes hundreds of times a
    // second): what is unchanged is not set again, as Qt would announce it to the widget each time.
    w->setEnabled(c.enabled());
    const QString hint = c.hint().empty() ? QString() : toQString(c.hint());
    if (w->toolTip() != hint) w->setToolTip(hint);
    if (!m_fontSet || c.font() != m_font) {
        m_font = c.font();
        m_fontSet = true;
        // The default font is the form's, as the window carries it.
        w->setFont(m_font == TFont{} ? QFont() : qtFont(m_font));
    }
    if (c.cursor() == TCursor::Default) {
        if (w->testAttribute(Qt::WA_SetCursor)) w->unsetCursor();
    } else {
        const Qt::CursorShape shape = qtCursor(c.cursor());
        if (!w->testAttribute(Qt::WA_SetCursor) || w->cursor().shape() != shape) w->setCursor(shape);
    }
    if (m_focusPolicy != Qt::NoFocus) w->setFocusPolicy(c.tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
}

QRect ControlBinding::clientRect() const {
    if (!m_control) return {};
    return QRect(0, 0, m_control->width(), m_control->height());
}

void ControlBinding::applyGeometry() {
    QWidget* w = m_widget;
    if (!w || !m_control) return;
    const TControl& c = *m_control;
    if (ControlBinding* parent = m_form.binding(c.parent())) {
        QWidget* host = parent->childHost();
        if (host && w->parentWidget() != host) w->setParent(host);
    }
    int width = c.width(), height = c.height();
    // An unaligned control given no size shows at its natural size, as auto-sized controls do.
    if (c.align() == TAlign::None) {
        if (width <= 0) width = w->sizeHint().width();
        if (height <= 0) height = w->sizeHint().height();
    }
    w->setGeometry(c.left(), c.top(), std::max(0, width), std::max(0, height));
    w->setVisible(c.visible());
}

void ControlBinding::relayout() {
    if (!m_control) return;
    QWidget* host = childHost();
    const std::vector<TControl*> kids = m_control->controls();
    if (kids.empty()) return;
    std::vector<AlignedChild> items;
    items.reserve(kids.size());
    for (TControl* kid : kids) {
        if (!m_form.binding(kid)) m_form.bindTree(*kid, host);
        items.push_back(
            {kid->align(), {kid->left(), kid->top(), kid->width(), kid->height()}, kid->visible()});
    }
    const QRect r = clientRect();
    const std::vector<Bounds> placed = alignChildren({r.x(), r.y(), r.width(), r.height()}, items);
    FormView::LayoutScope scope(m_form);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Bounds& b = placed[i];
        // The aligned places go back into the controls, as the form's code reads them.
        if (b != items[i].bounds) kids[i]->setBounds(b.left, b.top, b.width, b.height);
    }
}

void ControlBinding::input(const std::function<void()>& entry) { m_form.input(entry); }

}  // namespace qtview
