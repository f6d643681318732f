// Single-line edits and memos.
#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <climits>
#include <map>

#include "qtview/bindings.h"
#include "qtview/dragsource.h"
#include "qtview/formview.h"
#include "qtview/qttext.h"

namespace qtview {

// --- Edits ---

namespace {

// Shows every character of a password edit as the component's own character, not the style's dot.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(char shown) : m_shown(shown) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return toQString(std::string(1, m_shown)).at(0).unicode();
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    char m_shown;
};

QStyle* passwordCharStyle(char shown) {
    // One for each character, owned by the application so that it goes with it.
    static std::map<char, QPointer<QStyle>> styles;
    QPointer<QStyle>& style = styles[shown];
    if (!style) {
        style = new PasswordCharStyle(shown);
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

EditBinding::EditBinding(FormView& form, TEdit& edit, QWidget* parent)
    : ControlBinding(form, edit, new QLineEdit(parent)), m_line(static_cast<QLineEdit*>(widget())) {
    // The component's limit counts for typing only (code may set longer texts), so it is checked here
    // rather than by the widget, which would cut a longer text it is given.
    m_line->setMaxLength(32767);
    QObject::connect(m_line, &QLineEdit::textEdited, m_line, [this](const QString& text) {
        if (m_syncing || !control()) return;
        const int limit = this->edit().maxLength();
        if (limit > 0 && text.size() > limit && text.size() > m_accepted.size()) {
            Syncing guard(m_syncing);
            const int caret = std::min<int>(m_line->cursorPosition(), static_cast<int>(m_accepted.size()));
            m_line->setText(m_accepted);
            m_line->setCursorPosition(caret);
            return;
        }
        m_accepted = text;
        input([this, text] {
            if (control()) this->edit().userSetText(fromQString(text));
        });
    });
}

void EditBinding::syncProperties() {
    ControlBinding::syncProperties();
    Syncing guard(m_syncing);
    const QString text = toQString(this->edit().text());
    if (m_line->text() != text) m_line->setText(text);
    m_accepted = text;
    const char shown = this->edit().passwordChar();
    m_line->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
    if (shown && m_line->style() != passwordCharStyle(shown)) m_line->setStyle(passwordCharStyle(shown));
    m_line->setReadOnly(this->edit().readOnly());
}

// --- Memos ---

class MemoWidget : public QPlainTextEdit {
public:
    explicit MemoWidget(QWidget* parent) : QPlainTextEdit(parent) {
        setAcceptDrops(true);
        setUndoRedoEnabled(false);
    }
    bool wantReturns = true;
    std::function<bool(TComponent* source, QPoint at, TDragState state)> dragOver;
    std::function<void(TComponent* source, QPoint at)> drop;
    std::function<TComponent*(const QMimeData*)> sourceOf;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!wantReturns && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->ignore();  // the form's default button takes it
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { dragged(event, TDragState::Enter); }
    void dragMoveEvent(QDragMoveEvent* event) override { dragged(event, TDragState::Move); }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        if (m_source && dragOver) dragOver(m_source, m_last, TDragState::Leave);
        m_source = nullptr;
    }
    void dropEvent(QDropEvent* event) override {
        TComponent* source = sourceOf ? sourceOf(event->mimeData()) : nullptr;
        m_source = nullptr;
        if (!source || !drop) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        drop(source, event->position().toPoint());
    }

private:
    void dragged(QDragMoveEvent* event, TDragState state) {
        // Only our own components are dragged here; anything from outside is refused.
        TComponent* source = sourceOf ? sourceOf(event->mimeData()) : nullptr;
        m_source = source;
        m_last = event->position().toPoint();
        if (source && dragOver && dragOver(source, m_last, state))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    TComponent* m_source = nullptr;
    QPoint m_last;
};

MemoBinding::MemoBinding(FormView& form, TMemo& memo, QWidget* parent)
    : ControlBinding(form, memo, new MemoWidget(parent)), m_edit(static_cast<MemoWidget*>(widget())) {
    m_edit->document()->setDocumentMargin(2);
    QObject::connect(m_edit, &QPlainTextEdit::textChanged, m_edit, [this] {
        if (!m_syncing) userEdited();
    });
    m_edit->sourceOf = [this](const QMimeData* mime) { return dragSourceOf(mime, this->form()); };
    m_edit->dragOver = [this](TComponent* source, QPoint at, TDragState state) {
        bool accept = false;
        input([&] {
            if (control()) accept = this->memo().dragOver(source, at.x(), at.y(), state);
        });
        return accept;
    };
    m_edit->drop = [this](TComponent* source, QPoint at) {
        input([&] {
            if (control()) this->memo().dragDrop(source, at.x(), at.y());
        });
    };
}

void MemoBinding::syncProperties() {
    ControlBinding::syncProperties();
    const TMemo& m = this->memo();
    m_edit->setReadOnly(m.readOnly());
    m_edit->wantReturns = m.wantReturns();
    const bool horizontal =
        m.scrollBars() == TScrollStyle::Horizontal || m.scrollBars() == TScrollStyle::Both;
    const bool vertical = m.scrollBars() == TScrollStyle::Vertical || m.scrollBars() == TScrollStyle::Both;
    // A horizontal scroll bar means long lines run on instead of wrapping.
    m_edit->setLineWrapMode(m.wordWrap() && !horizontal ? QPlainTextEdit::WidgetWidth
                                                        : QPlainTextEdit::NoWrap);
    m_edit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void MemoBinding::syncContents() {
    m_lineCount = this->memo().lineCount();
    // The user's own typing is on the widget already; setting it again would lose the caret.
    if (m_userTyping) return;
    const QString text = linesToQString(this->memo().lines());
    if (m_edit->toPlainText() == text) return;
    Syncing guard(m_syncing);
    m_edit->setPlainText(text);
}

void MemoBinding::contentsChanged(const Change& change) {
    switch (change.kind) {
        case Change::Inserted: {
            const auto& lines = this->memo().lines();
            if (change.index != m_lineCount || change.index + change.count > this->memo().lineCount()) {
                syncContents();
                return;
            }
            // Appending costs the new lines only, however long the log has grown.
            Syncing guard(m_syncing);
            QTextCursor cursor(m_edit->document());
            cursor.movePosition(QTextCursor::End);
            for (int i = change.index; i < change.index + change.count; ++i) {
                if (m_lineCount > 0) cursor.insertBlock();
                cursor.insertText(toQString(lines[static_cast<std::size_t>(i)]));
                ++m_lineCount;
            }
            // An appended line is shown, as the edit control scrolls to it.
            scrollLines(INT_MAX);
            return;
        }
        case Change::Selection:
            moveCaret(change.index);
            return;
        case Change::Scroll:
            scrollLines(change.count);
            return;
        default:
            syncContents();
    }
}

void MemoBinding::moveCaret(int offset) {
    // The component counts bytes of its CR LF text; the widget one character per byte and one per
    // line break.
    int position = 0, left = std::max(0, offset);
    for (const std::string& line : this->memo().lines()) {
        const int length = static_cast<int>(line.size());
        if (left <= length) {
            position += left;
            break;
        }
        left -= length;
        position += length;
        if (left <= 2) {
            if (left == 2) position += 1;  // between CR and LF counts as the line's end
            break;
        }
        left -= 2;
        position += 1;
    }
    Syncing guard(m_syncing);
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(std::clamp(position, 0, m_edit->document()->characterCount() - 1));
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void MemoBinding::scrollLines(int lines) {
    QScrollBar* bar = m_edit->verticalScrollBar();
    if (lines == INT_MAX) {
        bar->setValue(bar->maximum());
        return;
    }
    const long long target = static_cast<long long>(bar->value()) + lines;
    bar->setValue(static_cast<int>(std::clamp<long long>(target, bar->minimum(), bar->maximum())));
}

void MemoBinding::userEdited() {
    if (!control()) return;
    const QString text = m_edit->toPlainText();
    const int limit = this->memo().maxLength();
    const QString held = linesToQString(this->memo().lines());
    if (limit > 0 && text.size() > limit && text.size() >= held.size()) {
        // Typing stops at the limit, and the component refuses such a text too. The text there is
        // put back whole: code may have made it longer than the limit (a drop), and it is never cut.
        Syncing guard(m_syncing);
        const int caret = m_edit->textCursor().position() - static_cast<int>(text.size() - held.size());
        m_edit->setPlainText(held);
        QTextCursor cursor = m_edit->textCursor();
        cursor.setPosition(std::clamp(caret, 0, static_cast<int>(held.size())));
        m_edit->setTextCursor(cursor);
        return;
    }
    Syncing typing(m_userTyping);
    input([this, text] {
        if (control()) this->memo().userSetText(qStringToCrLf(text));
    });
}

}  // namespace qtview
