#include "qtview/qtview.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/menus.h"
#include "qtview/qttext.h"

namespace qtview {

QtView::QtView() : m_context(std::make_unique<QObject>()) {
    // The screen's active control follows the focus the user moves too.
    QObject::connect(qApp, &QApplication::focusChanged, m_context.get(), [this](QWidget*, QWidget* now) {
        if (!now) return;
        for (const auto& form : m_forms)
            if (TControl* c = form->controlAt(now); c && c != form->form()) {
                Screen.setActiveControl(c);
                return;
            }
    });
}

QtView::~QtView() {
    if (m_cursorOverridden) QApplication::restoreOverrideCursor();
    m_context.reset();
    m_forms.clear();
}

FormView& QtView::showMainForm(TForm& form, std::function<void()> onClosed) {
    m_forms.push_back(std::make_unique<FormView>(form, FormView::Kind::MainWindow));
    FormView& view = *m_forms.back();
    view.onClosed = std::move(onClosed);
    view.show();
    return view;
}

void QtView::closeForm(const TForm& form) {
    for (auto it = m_forms.begin(); it != m_forms.end(); ++it) {
        if ((*it)->form() == &form) {
            m_forms.erase(it);
            return;
        }
    }
}

FormView* QtView::formView(const TForm& form) const {
    for (const auto& view : m_forms)
        if (view->form() == &form) return view.get();
    return nullptr;
}

FormView* QtView::viewOf(const TControl& control) const {
    for (const auto& view : m_forms)
        if (view->holds(&control)) return view.get();
    return nullptr;
}

QWidget* QtView::dialogParent() const {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        if ((*it)->window() && (*it)->window()->isVisible()) return (*it)->window();
    return nullptr;
}

void QtView::popupMenu(TPopupMenu& menu, int x, int y) {
    QMenu qmenu(dialogParent());
    std::vector<std::pair<QAction*, TMenuItem*>> entries;
    for (TMenuItem* item : menu.items()) {
        if (!item->visible()) continue;
        if (item->isSeparator()) {
            qmenu.addSeparator();
            continue;
        }
        QAction* action = qmenu.addAction(toQString(item->caption()));
        action->setEnabled(item->enabled());
        entries.emplace_back(action, item);
    }
    // Timers and sockets go on while the menu is open.
    QAction* chosen = qmenu.exec(QPoint(x, y));
    if (!chosen) return;
    for (auto& [action, item] : entries) {
        if (action != chosen) continue;
        // Only an entry the menu still holds; click() itself looks at its state now.
        if (menu.indexOf(item) >= 0) item->click();
        return;
    }
}

int QtView::showModal(TForm& form) {
    auto view = std::make_unique<FormView>(form, FormView::Kind::Dialog);
    FormView* raw = view.get();
    m_forms.push_back(std::move(view));
    QDialog* dialog = raw->dialog();
    // A result set by anything but the dialog's own input (a timer, close()) ends it too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, dialog, [raw] { raw->checkModalResult(); });
    watch.start(50);
    raw->show();
    dialog->exec();
    watch.stop();
    const int result = form.modalResult() != mrNone ? form.modalResult() : mrCancel;
    closeForm(form);
    return result;
}

int QtView::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QMessageBox box(dialogParent());
    box.setWindowTitle(toQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text).replace("\r\n", "\n").replace('\r', '\n'));
    switch (flags & 0xF0u) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
    }
    switch (flags & 0x0Fu) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Ok:
            return IDOK;
        default:
            // Closed without a button: the cancelling answer the box offers.
            return (flags & 0x0Fu) == MB_YESNO ? IDNO : (flags & 0x0Fu) == MB_OKCANCEL ? IDCANCEL : IDOK;
    }
}

namespace {

// "Text files|*.txt;*.log|All|*" becomes Qt's "Text files (*.txt *.log);;All (*)". The patterns
// keep their desktop meaning on Linux: "*.*" is every file, also one without a dot, and a program
// named "name.exe" also lists the Linux builds of it, whose names start with "name" (with or
// without an extension).
QString qtFilter(const std::string& filter) {
    QStringList parts = toQString(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            if (pattern == "*.*") {
                patterns << "*";
                continue;
            }
            patterns << pattern;
            static const QRegularExpression program("^([^*?\\[]+)\\.exe$",
                                                    QRegularExpression::CaseInsensitiveOption);
            if (const QRegularExpressionMatch m = program.match(pattern); m.hasMatch())
                patterns << m.captured(1) + "*";
        }
        out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

// The extension added to a name typed without one. Linux programs have none, so ".exe" is never
// added.
QString defaultSuffix(const std::string& ext) {
    QString suffix = toQString(ext);
    if (suffix.startsWith("*.")) suffix.remove(0, 2);
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    return suffix.compare("exe", Qt::CaseInsensitive) == 0 ? QString() : suffix;
}

}  // namespace

bool QtView::executeOpenDialog(TOpenDialog& dialog) {
    // Paths stay the file system's own bytes, so any name found can be opened again.
    QFileDialog box(dialogParent(), toQString(dialog.title()), QFile::decodeName(dialog.initialDir().c_str()),
                    qtFilter(dialog.filter()));
    // The chosen file need not exist yet. Qt's own dialog, as a desktop's native one may insist on an
    // existing file or read the patterns its own way.
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setFileMode(QFileDialog::AnyFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setDefaultSuffix(defaultSuffix(dialog.defaultExt()));
    if (!dialog.fileName().empty()) box.selectFile(QFile::decodeName(dialog.fileName().c_str()));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.setFileName(QFile::encodeName(box.selectedFiles().first()).toStdString());
    return true;
}

void QtView::setCursor(TCursor cursor) {
    if (m_cursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
    if (cursor == TCursor::Default) return;
    QApplication::setOverrideCursor(QCursor(qtCursor(cursor)));
    m_cursorOverridden = true;
}

void QtView::setFocus(TControl& control) {
    FormView* view = viewOf(control);
    QWidget* w = view ? view->widgetFor(control) : nullptr;
    if (w) w->setFocus(Qt::OtherFocusReason);
}

std::pair<int, int> QtView::cursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void QtView::beep() { QApplication::beep(); }

}  // namespace qtview
