// The splitter: a thin bar that resizes the control aligned against it, asking the component first.
#include <QMouseEvent>
#include <climits>

#include "qtview/bindings.h"
#include "qtview/formview.h"

namespace qtview {

namespace {

// The control the bar resizes when none was named: the visible sibling just before its edge.
TControl* findResized(const TSplitter& splitter) {
    const TControl* parent = splitter.parent();
    if (!parent) return nullptr;
    int x = splitter.left(), y = splitter.top();
    switch (splitter.align()) {
        case TAlign::Top:
            --y;
            break;
        case TAlign::Bottom:
            y += splitter.height();
            break;
        case TAlign::Left:
            --x;
            break;
        case TAlign::Right:
            x += splitter.width();
            break;
        default:
            return nullptr;
    }
    for (TControl* c : parent->controls()) {
        if (c == &splitter || !c->visible()) continue;
        // A control of no width or height still counts on the side it lies.
        const int w = std::max(1, c->width()), h = std::max(1, c->height());
        if (x >= c->left() && x < c->left() + w && y >= c->top() && y < c->top() + h) return c;
    }
    return nullptr;
}

bool alongAxis(TAlign align, bool horizontal) {
    return horizontal ? align == TAlign::Left || align == TAlign::Right
                      : align == TAlign::Top || align == TAlign::Bottom;
}

int extent(const TControl& c, bool horizontal) { return horizontal ? c.width() : c.height(); }

// The least a control needs along the axis to show what it holds: its frame, the panels aligned to
// its edges on that axis whole, and `least` pixels of what fills the rest.
int leastExtent(const FormView& form, const TControl& control, bool horizontal, int least) {
    int fixed = 0, filling = 0;
    bool aligned = false;
    for (const TControl* c : control.controls()) {
        if (!c->visible() || c->align() == TAlign::None) continue;
        aligned = true;
        if (alongAxis(c->align(), horizontal))
            fixed += std::max(0, extent(*c, horizontal));
        else if (c->align() == TAlign::Client)
            filling = std::max(filling, leastExtent(form, *c, horizontal, least));
    }
    if (!aligned) return least;
    int frame = 0;
    if (const ControlBinding* b = form.binding(&control)) {
        const QRect client = b->clientRect();
        frame = std::max(0, extent(control, horizontal) - (horizontal ? client.width() : client.height()));
    }
    return frame + fixed + filling;
}

// How large the bar may make the control it resizes: the parent's room less the other controls
// aligned on the same axis (the bar among them) and what the side beyond the bar needs.
int largestSize(const FormView& form, const TSplitter& splitter, const TControl& resized) {
    const TControl* parent = splitter.parent();
    const ControlBinding* host = form.binding(parent);
    if (!parent || !host) return INT_MAX;
    const bool horizontal = splitter.align() == TAlign::Left || splitter.align() == TAlign::Right;
    const QRect client = host->clientRect();
    int room = horizontal ? client.width() : client.height();
    int beyond = 0;
    bool filled = false;
    for (const TControl* c : parent->controls()) {
        if (c == &resized || !c->visible()) continue;
        if (alongAxis(c->align(), horizontal)) {
            room -= std::max(0, extent(*c, horizontal));
        } else if (c->align() == TAlign::Client) {
            filled = true;
            beyond = std::max(beyond, leastExtent(form, *c, horizontal, splitter.minSize()));
        }
    }
    return room - (filled ? beyond : splitter.minSize());
}

class SplitterWidget : public QWidget {
public:
    SplitterWidget(QWidget* parent, std::function<void(int along)> dragTo)
        : QWidget(parent), m_dragTo(std::move(dragTo)) {}
    std::function<void()> started;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_dragging = true;
        m_grab = event->position().toPoint();
        if (started) started();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_dragging || !parentWidget()) return;
        const QPoint inParent = mapToParent(event->position().toPoint()) - m_grab;
        m_dragTo(vertical ? inParent.x() : inParent.y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_dragging = false;
    }

public:
    bool vertical = false;  // a bar between left and right neighbours

private:
    std::function<void(int)> m_dragTo;
    bool m_dragging = false;
    QPoint m_grab;
};

}  // namespace

SplitterBinding::SplitterBinding(FormView& form, TSplitter& splitter, QWidget* parent)
    : ControlBinding(form, splitter, new SplitterWidget(parent, [this](int along) {
                         auto* s = static_cast<TSplitter*>(control());
                         TControl* resized = s ? s->resizeControl() : nullptr;
                         if (!resized) return;
                         // `along` is where the bar's left or top edge would go.
                         int size = 0;
                         switch (s->align()) {
                             case TAlign::Top:
                                 size = along - resized->top();
                                 break;
                             case TAlign::Bottom:
                                 size = resized->top() + resized->height() - (along + s->height());
                                 break;
                             case TAlign::Left:
                                 size = along - resized->left();
                                 break;
                             case TAlign::Right:
                                 size = resized->left() + resized->width() - (along + s->width());
                                 break;
                             default:
                                 return;
                         }
                         const bool horizontal = s->align() == TAlign::Left || s->align() == TAlign::Right;
                         if (size == (horizontal ? resized->width() : resized->height())) return;
                         const int largest = largestSize(this->form(), *s, *resized);
                         input([s, size, largest] { s->tryResize(size, largest); });
                     })) {
    auto* bar = static_cast<SplitterWidget*>(widget());
    bar->started = [this, bar] {
        auto* s = static_cast<TSplitter*>(control());
        if (!s) return;
        bar->vertical = s->align() == TAlign::Left || s->align() == TAlign::Right;
        if (!s->resizeControl()) s->setResizeControl(findResized(*s));
    };
}

}  // namespace qtview
