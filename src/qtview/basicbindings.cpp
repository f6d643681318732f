// Buttons, check boxes, labels, static texts, panels, group boxes, the status bar, up-downs, track
// bars and plain containers.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtview/bindings.h"
#include "qtview/formview.h"
#include "qtview/frameclock.h"
#include "qtview/qttext.h"

namespace qtview {

// --- Buttons ---

namespace {

// The glyph of an OK button: a green check mark, drawn here so that every style shows the same.
QIcon checkMarkGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
    return QIcon(pixmap);
}

}  // namespace

ButtonBinding::ButtonBinding(FormView& form, TButton& button, QWidget* parent)
    : ControlBinding(form, button, new QPushButton(parent)), m_push(static_cast<QPushButton*>(widget())) {
    // Return is the form's business (FormView::pressDefault), never the button's own.
    m_push->setAutoDefault(false);
    QObject::connect(m_push, &QPushButton::clicked, m_push, [this] {
        input([this] {
            if (control()) control()->click();
        });
    });
}

void ButtonBinding::syncProperties() {
    ControlBinding::syncProperties();
    m_push->setText(toQString(button().caption()));
    m_push->setDefault(button().isDefault());
    const auto* bit = dynamic_cast<const TBitBtn*>(&button());
    const bool okGlyph = bit && bit->kind() == TBitBtnKind::Ok;
    if (okGlyph != !m_push->icon().isNull()) m_push->setIcon(okGlyph ? checkMarkGlyph() : QIcon());
}

// --- Check boxes ---

namespace {

// The component moves the state on a click (it knows whether the grayed state may be reached).
class CheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

// The forms size their check boxes for a 13-pixel box with a narrow gap before its caption; the
// style's own larger box and wider gap would cut the last letters of captions laid out to fit.
class CheckBoxStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
                return 13;
            case PM_CheckBoxLabelSpacing:
                return 4;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* checkBoxStyle() {
    // One for all check boxes, owned by the application so that it goes with it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new CheckBoxStyle;
        style->setParent(qApp);
    }
    return style;
}

Qt::CheckState qtCheckState(TCheckBoxState s) {
    switch (s) {
        case TCheckBoxState::Checked:
            return Qt::Checked;
        case TCheckBoxState::Grayed:
            return Qt::PartiallyChecked;
        case TCheckBoxState::Unchecked:
            break;
    }
    return Qt::Unchecked;
}

}  // namespace

CheckBoxBinding::CheckBoxBinding(FormView& form, TCheckBox& box, QWidget* parent)
    : ControlBinding(form, box, new CheckBoxWidget(parent)), m_box(static_cast<QCheckBox*>(widget())) {
    m_box->setTristate(true);
    m_box->setStyle(checkBoxStyle());
    QObject::connect(m_box, &QCheckBox::clicked, m_box, [this] {
        input([this] {
            if (control()) control()->click();
        });
    });
}

void CheckBoxBinding::syncProperties() {
    ControlBinding::syncProperties();
    auto& box = static_cast<TCheckBox&>(*control());
    m_box->setText(toQString(box.caption()));
    m_box->setCheckState(qtCheckState(box.state()));
}

// --- Labels and static texts ---

LabelBinding::LabelBinding(FormView& form, TControl& label, QWidget* parent)
    : ControlBinding(form, label, new QLabel(parent)), m_label(static_cast<QLabel*>(widget())) {
    m_label->setTextFormat(Qt::PlainText);
}

void LabelBinding::syncProperties() {
    ControlBinding::syncProperties();
    TControl& c = *control();
    m_label->setText(withoutAccelerators(c.caption()));
    if (auto* label = dynamic_cast<TLabel*>(&c)) {
        m_label->setAlignment((qtAlignment(label->alignment()) & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        m_label->setWordWrap(label->wordWrap());
    } else if (auto* text = dynamic_cast<TStaticText*>(&c)) {
        m_label->setAlignment((qtAlignment(text->alignment()) & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        switch (text->borderStyle()) {
            case TStaticBorderStyle::None:
                m_label->setFrameStyle(QFrame::NoFrame);
                break;
            case TStaticBorderStyle::Single:
                m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
                break;
            case TStaticBorderStyle::Sunken:
                m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                break;
        }
    }
    if (dynamic_cast<TLabel*>(&c)) applyGeometry();  // the width follows the caption
}

void LabelBinding::applyGeometry() {
    ControlBinding::applyGeometry();
    TControl* c = control();
    auto* label = dynamic_cast<TLabel*>(c);
    if (!label || label->wordWrap() || c->align() != TAlign::None) return;
    const int width = m_label->sizeHint().width();
    int left = c->left();
    if (label->alignment() == TAlignment::Right) left += c->width() - width;
    if (label->alignment() == TAlignment::Center) left += (c->width() - width) / 2;
    m_label->setGeometry(left, c->top(), width, std::max(c->height(), m_label->sizeHint().height()));
}

// --- Panels ---

class PanelWidget : public QFrame {
public:
    using QFrame::QFrame;
    QString caption;

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        if (caption.isEmpty()) return;
        QPainter painter(this);
        painter.drawText(contentsRect(), Qt::AlignCenter, caption);
    }
};

PanelBinding::PanelBinding(FormView& form, TPanel& panel, QWidget* parent)
    : ControlBinding(form, panel, new PanelWidget(parent)), m_panel(static_cast<PanelWidget*>(widget())) {}

void PanelBinding::syncProperties() {
    ControlBinding::syncProperties();
    auto& panel = static_cast<TPanel&>(*control());
    switch (panel.bevelOuter()) {
        case TBevelCut::None:
            m_panel->setFrameStyle(QFrame::NoFrame);
            break;
        case TBevelCut::Raised:
            m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            break;
        case TBevelCut::Lowered:
            m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
    }
    m_panel->setLineWidth(1);
    const QString caption = withoutAccelerators(panel.caption());
    if (caption != m_panel->caption) {
        m_panel->caption = caption;
        m_panel->update();
    }
}

QRect PanelBinding::clientRect() const {
    QRect r = ControlBinding::clientRect();
    if (!control()) return r;
    // The bevel takes one pixel on every side.
    if (static_cast<TPanel&>(*control()).bevelOuter() != TBevelCut::None) r.adjust(1, 1, -1, -1);
    return r;
}

// --- Group boxes ---

namespace {

// The caption face: the window's places leave the caption the room up to the button row, made for
// a narrow 8-point face; a narrow face of the box's size keeps counts of four digits whole there.
QFont captionFace(const QFont& boxFont) {
    static const QString narrow = [] {
        // The font database names a face that several foundries make as "Family [foundry]".
        const QStringList installed = QFontDatabase::families();
        for (const QString family : {"Nimbus Sans Narrow", "Liberation Sans Narrow", "DejaVu Sans Condensed"})
            for (const QString& known : installed)
                if (known == family || known.startsWith(family + " [")) return known;
        return QString();
    }();
    if (narrow.isEmpty()) return boxFont;
    QFont f(narrow);
    if (boxFont.pointSizeF() > 0)
        f.setPointSizeF(boxFont.pointSizeF());
    else
        f.setPixelSize(boxFont.pixelSize());
    return f;
}

// An etched frame whose top line runs through the caption, so controls placed at the very top sit
// on that line (a style's own group box leaves room above its frame instead).
class GroupBoxWidget : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // The caption as painted: cut short with an ellipsis where it would reach a control on the
    // top edge (or the frame's end), never drawn under it.
    QString shownTitle() const {
        const QFontMetrics metrics(captionFace(font()));
        return metrics.elidedText(title(), Qt::ElideRight, std::max(0, captionRoom() - 2 * CaptionPad));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -2, -2);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        const QString shown = shownTitle();
        if (shown.isEmpty()) return;
        const QFont face = captionFace(font());
        const QRect caption(CaptionLeft, 0, QFontMetrics(face).horizontalAdvance(shown) + 2 * CaptionPad,
                            metrics.height());
        painter.fillRect(caption, palette().window());
        painter.setFont(face);
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter, shown);
    }

private:
    static constexpr int CaptionLeft = 7, CaptionPad = 2;

    // From the caption's left end to the first control that lies on the top edge, a pixel short.
    int captionRoom() const {
        const int band = QFontMetrics(font()).height();
        int right = width() - 2 * CaptionLeft;
        for (const QObject* o : children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (!w || w->isHidden() || w->y() >= band || w->x() + w->width() <= CaptionLeft) continue;
            right = std::min(right, w->x() - 1);
        }
        return right - CaptionLeft;
    }
};

}  // namespace

GroupBoxBinding::GroupBoxBinding(FormView& form, TGroupBox& box, QWidget* parent)
    : ControlBinding(form, box, new GroupBoxWidget(parent)), m_box(static_cast<QGroupBox*>(widget())) {}

void GroupBoxBinding::syncProperties() {
    ControlBinding::syncProperties();
    // The caption counts the servers as they register: drawn once a frame, not once a server.
    form().frameClock().defer(m_box, [box = QPointer<QGroupBox>(m_box), control = control()] {
        // An unchanged title is not set again: setting it lays the box out, which asks for it anew.
        const QString title = toQString(control->caption());
        if (box && box->title() != title) box->setTitle(title);
    });
}

QString GroupBoxBinding::shownCaption() const { return static_cast<GroupBoxWidget*>(m_box)->shownTitle(); }

QRect GroupBoxBinding::clientRect() const {
    QRect r = ControlBinding::clientRect();
    // Below the caption line, inside the frame.
    const int top = QFontMetrics(m_box->font()).height() + 2;
    return r.adjusted(2, top, -2, -2);
}

// --- Status bar ---

PanelLabel::PanelLabel(const QString& text, Qt::Alignment alignment, int width, QWidget* parent)
    : QFrame(parent), m_text(text), m_alignment(alignment) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setContentsMargins(2, 0, 2, 0);
    setFixedWidth(width);
    // Opaque: what lies behind it is not painted again with it.
    setAutoFillBackground(true);
    setAccessibleName(text);  // what a screen reader reads of a label
}

void PanelLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    update(contentsRect());
}

QSize PanelLabel::sizeHint() const {
    // One line of text, as a label of this frame and margins asks for.
    const QMargins margins = contentsMargins();
    return {width(), fontMetrics().height() + margins.top() + margins.bottom()};
}

void PanelLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    QRect r = contentsRect();
    // A framed label keeps its text half an x off the frame on the side it is aligned to.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), m_alignment);
    const int indent = fontMetrics().horizontalAdvance(u'x') / 2;
    if (align & Qt::AlignLeft) r.setLeft(r.left() + indent);
    if (align & Qt::AlignRight) r.setRight(r.right() - indent);
    if (align & Qt::AlignTop) r.setTop(r.top() + indent);
    if (align & Qt::AlignBottom) r.setBottom(r.bottom() - indent);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, r, static_cast<int>(align) | Qt::TextForceLeftToRight, option.palette,
                          isEnabled(), m_text, foregroundRole());
}

StatusBarBinding::StatusBarBinding(FormView& form, TStatusBar& bar, QWidget* parent)
    : ControlBinding(form, bar, new QStatusBar(parent)), m_bar(static_cast<QStatusBar*>(widget())) {
    m_bar->setSizeGripEnabled(true);
}

void StatusBarBinding::syncContents() {
    for (PanelLabel* label : m_panels) {
        m_bar->removeWidget(label);
        delete label;
    }
    m_panels.clear();
    for (const TStatusPanel& panel : bar().panels()) {
        auto* label = new PanelLabel(toQString(panel.text), qtAlignment(panel.alignment), panel.width, m_bar);
        m_bar->addWidget(label);
        m_panels.push_back(label);
    }
}

void StatusBarBinding::contentsChanged(const Change& change) {
    const auto& panels = bar().panels();
    if (change.kind == Change::Updated && change.index >= 0 &&
        change.index < static_cast<int>(m_panels.size()) && change.index < static_cast<int>(panels.size())) {
        // Panels count queries and answers: their texts are set once a frame, from the bar as it is then.
        PanelLabel* label = m_panels[static_cast<std::size_t>(change.index)];
        form().frameClock().defer(label, [label = QPointer<PanelLabel>(label), bar = &bar(),
                                          index = static_cast<std::size_t>(change.index)] {
            if (label && index < bar->panels().size()) label->setText(toQString(bar->panels()[index].text));
        });
        return;
    }
    syncContents();
}

// --- Up-down ---

UpDownBinding::UpDownBinding(FormView& form, TUpDown& upDown, QWidget* parent)
    : ControlBinding(form, upDown, new QWidget(parent)) {
    auto* layout = new QVBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (bool up : {true, false}) {
        auto* arrow = new QToolButton(widget());
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, arrow, [this, up] {
            input([this, up] {
                if (auto* c = static_cast<TUpDown*>(control())) up ? c->stepUp() : c->stepDown();
            });
        });
    }
}

void UpDownBinding::applyGeometry() {
    ControlBinding::applyGeometry();
    auto* upDown = static_cast<TUpDown*>(control());
    TControl* buddy = upDown ? upDown->associate() : nullptr;
    // Without a size of its own it sits at the right of the control it steps, as high as that one.
    if (!buddy || buddy->parent() != upDown->parent() || (upDown->width() > 0 && upDown->height() > 0))
        return;
    const int width = upDown->width() > 0 ? upDown->width() : 17;
    widget()->setGeometry(buddy->left() + buddy->width(), buddy->top(), width, std::max(buddy->height(), 16));
}

// --- Track bar ---

TrackBarBinding::TrackBarBinding(FormView& form, TTrackBar& bar, QWidget* parent)
    : ControlBinding(form, bar, new QSlider(Qt::Horizontal, parent)),
      m_slider(static_cast<QSlider*>(widget())) {
    m_slider->setTickPosition(QSlider::TicksBelow);
    QObject::connect(m_slider, &QSlider::valueChanged, m_slider, [this](int value) {
        if (m_syncing) return;
        input([this, value] {
            if (control()) static_cast<TTrackBar&>(*control()).userSetPosition(value);
        });
    });
}

void TrackBarBinding::syncProperties() {
    ControlBinding::syncProperties();
    Syncing guard(m_syncing);
    m_slider->setRange(bar().min(), bar().max());
    m_slider->setValue(bar().position());
}

// --- Plain containers ---

PlainBinding::PlainBinding(FormView& form, TControl& control, QWidget* parent)
    : ControlBinding(form, control, new QWidget(parent)) {}

}  // namespace qtview
