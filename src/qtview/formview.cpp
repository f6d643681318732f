#include "qtview/formview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "platform/buttons.h"
#include "platform/dispatch.h"
#include "qtview/binding.h"
#include "qtview/frameclock.h"
#include "qtview/qttext.h"

namespace qtview {

namespace {

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(FormView& view) : m_view(view) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (m_view.closeRequested())
            event->accept();
        else
            event->ignore();
    }
    void resizeEvent(QResizeEvent* event) override {
        QMainWindow::resizeEvent(event);
        m_view.windowResized();
    }

private:
    FormView& m_view;
};

class DialogWindow : public QDialog {
public:
    explicit DialogWindow(FormView& view) : m_view(view) {}
    void reject() override {
        if (m_view.closeRequested()) QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (m_view.closeRequested())
            QDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    FormView& m_view;
};

// Hands the events of the object it watches to a function first; true from it takes the event.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<bool(QEvent&)> handler)
        : QObject(watched), m_handler(std::move(handler)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return m_handler(*event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QEvent&)> m_handler;
};

// The form itself: its client area is the binding's widget, the window follows its caption and size.
class FormBinding : public ControlBinding {
public:
    FormBinding(FormView& view, TForm& form, QWidget* client) : ControlBinding(view, form, client) {}

    QRect clientRect() const override { return widget() ? widget()->rect() : QRect(); }

    void applyGeometry() override {
        QWidget* window = form().window();
        auto* f = static_cast<TForm*>(control());
        if (!window || !f) return;
        if (f->clientWidth() > 0 && f->clientHeight() > 0) {
            const int bar = form().menuBar() ? form().menuBar()->sizeHint().height() : 0;
            window->resize(f->clientWidth(), f->clientHeight() + bar);
        } else if (f->width() > 0 && f->height() > 0) {
            window->resize(f->width(), f->height());
        }
        if (window->layout()) window->layout()->activate();
        // Hiding the main form closes it, as the close box does.
        if (!f->visible() && form().kind() == FormView::Kind::MainWindow && window->isVisible())
            form().close();
    }

protected:
    void syncProperties() override {
        ControlBinding::syncProperties();
        QWidget* window = form().window();
        if (!window) return;
        window->setWindowTitle(toQString(control()->caption()));
        window->setFont(qtFont(control()->font()));
        widget()->setFont(QFont());
    }
};

}  // namespace

FormView::FormView(TForm& form, Kind kind) : m_form(&form), m_kind(kind) {
    m_client = new QWidget;
    if (kind == Kind::MainWindow) {
        auto* window = new MainWindow(*this);
        window->setCentralWidget(m_client);
        m_window = window;
    } else {
        auto* window = new DialogWindow(*this);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_client, 1);
        m_window = window;
        window->setModal(true);
    }
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_frameClock = new FrameClock(m_window);
    // Return reaches the window when the focused widget does not take it: the default button's turn.
    // A form has no cancel key of its own, so Escape does nothing either.
    new EventHook(m_window, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent&>(event).key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return pressDefault();
        return key == Qt::Key_Escape && m_kind == Kind::Dialog;
    });
    new EventHook(m_client, [this](QEvent& event) {
        if (event.type() == QEvent::Resize) clientResized();
        return false;
    });
    bindMainMenu();

    auto root = std::make_unique<FormBinding>(*this, form, m_client);
    ControlBinding* raw = root.get();
    m_byWidget[m_client] = raw;
    m_bindings[&form] = std::move(root);
    form.observer = [raw](const Change& change) { raw->handle(change); };
    raw->syncAll();
    raw->relayout();
}

FormView::~FormView() {
    m_closing = true;
    for (auto& [component, binding] : m_bindings)
        if (TControl* c = binding->control()) c->observer = nullptr;
    if (m_mainMenu) m_mainMenu->observer = nullptr;
    for (auto& [item, action] : m_menuActions) item->observer = nullptr;
    delete m_window.data();
    m_byWidget.clear();
    m_bindings.clear();
}

QDialog* FormView::dialog() const {
    return m_kind == Kind::Dialog ? static_cast<QDialog*>(m_window.data()) : nullptr;
}

ControlBinding* FormView::binding(const TComponent* component) const {
    if (!component) return nullptr;
    auto it = m_bindings.find(component);
    return it == m_bindings.end() ? nullptr : it->second.get();
}

QWidget* FormView::widgetFor(const TControl& control) const {
    ControlBinding* b = binding(&control);
    return b ? b->widget() : nullptr;
}

TControl* FormView::controlAt(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        auto it = m_byWidget.find(w);
        if (it != m_byWidget.end()) return it->second->control();
    }
    return nullptr;
}

bool FormView::holds(const TComponent* component) const {
    ControlBinding* b = binding(component);
    return b && b->control();
}

TControl* FormView::liveControl(std::uintptr_t address) const {
    for (const auto& [component, b] : m_bindings)
        if (reinterpret_cast<std::uintptr_t>(component) == address) return b->control();
    return nullptr;
}

void FormView::bindTree(TControl& control, QWidget* parentWidget) {
    if (binding(&control)) return;
    std::unique_ptr<ControlBinding> b = makeBinding(*this, control, parentWidget);
    ControlBinding* raw = b.get();
    m_byWidget[raw->widget()] = raw;
    m_bindings[&control] = std::move(b);
    control.observer = [raw](const Change& change) { raw->handle(change); };
    raw->syncAll();
    raw->relayout();
}

void FormView::show() {
    if (!m_form || !m_window) return;
    if (ControlBinding* root = binding(m_form)) root->applyGeometry();
    clientResized();
    if (!m_shown) {
        m_shown = true;
        if (m_form->position() == TPosition::ScreenCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
            }
        } else {
            m_window->move(m_form->left(), m_form->top());
        }
        if (m_form->borderStyle() == TFormBorderStyle::Dialog) m_window->setFixedSize(m_window->size());
    }
    m_window->show();
}

void FormView::close() {
    if (m_window && m_window->isVisible())
        m_window->close();
    else
        closeRequested();
}

bool FormView::closeRequested() {
    if (m_kind == Kind::Dialog) {
        if (m_form && m_form->modalResult() == mrNone) m_form->setModalResult(mrCancel);
        return true;
    }
    if (m_closed) return true;
    m_closed = true;
    if (onClosed) onClosed();
    return true;
}

void FormView::windowResized() {
    // The user's size goes back into the form, as its code reads it.
    if (m_window && m_shown)
        m_form->setBounds(m_form->left(), m_form->top(), m_window->width(), m_window->height());
}

void FormView::clientResized() {
    ControlBinding* root = binding(m_form);
    if (root) root->relayout();
}

namespace {

TButton* findDefaultButton(const TControl& control) {
    for (TControl* c : control.controls()) {
        if (auto* b = dynamic_cast<TButton*>(c); b && b->isDefault() && b->reachable()) return b;
        if (TButton* inner = findDefaultButton(*c)) return inner;
    }
    return nullptr;
}

}  // namespace

bool FormView::pressDefault() {
    if (!m_form) return false;
    TButton* button = dynamic_cast<TButton*>(controlAt(QApplication::focusWidget()));
    if (!button) button = findDefaultButton(*m_form);
    if (!button) return false;
    input([button] { button->click(); });
    return true;
}

void FormView::input(const std::function<void()>& entry) {
    if (m_closing) return;
    plat::runHandler(entry);
    checkModalResult();
}

void FormView::checkModalResult() {
    QDialog* d = dialog();
    if (!d || !m_form || !m_form->modal()) return;
    if (m_form->modalResult() != mrNone && d->isVisible()) d->done(m_form->modalResult());
}

// --- The main menu: entries straight on the menu bar ---

void FormView::bindMainMenu() {
    for (TComponent* c : m_form->components()) {
        if (auto* menu = dynamic_cast<TMainMenu*>(c)) {
            m_mainMenu = menu;
            break;
        }
    }
    if (!m_mainMenu) return;
    if (auto* window = dynamic_cast<QMainWindow*>(m_window.data())) {
        m_menuBar = window->menuBar();
    } else {
        m_menuBar = new QMenuBar(m_window);
        m_window->layout()->setMenuBar(m_menuBar);
    }
    m_mainMenu->observer = [this](const Change&) { rebuildMenuBar(); };
    rebuildMenuBar();
}

void FormView::rebuildMenuBar() {
    if (!m_menuBar || !m_mainMenu) return;
    for (auto& [item, action] : m_menuActions) item->observer = nullptr;
    m_menuActions.clear();
    m_menuBar->clear();
    for (TMenuItem* item : m_mainMenu->items()) {
        QAction* action = item->isSeparator() ? m_menuBar->addSeparator()
                                              : m_menuBar->addAction(toQString(item->caption()));
        m_menuActions.emplace_back(item, action);
        item->observer = [this, item](const Change&) { menuItemChanged(*item); };
        QObject::connect(action, &QAction::triggered, action, [this, item] {
            input([this, item] {
                for (auto& [known, action] : m_menuActions)
                    if (known == item) item->click();
            });
        });
        menuItemChanged(*item);
    }
}

void FormView::menuItemChanged(TMenuItem& item) {
    for (auto& [known, action] : m_menuActions) {
        if (known != &item || !action) continue;
        if (!item.isSeparator()) action->setText(toQString(item.caption()));
        action->setEnabled(item.enabled());
        action->setVisible(item.visible());
    }
}

}  // namespace qtview
