#pragma once
// The real window of one form: the widget tree built from the form's controls (in the layout their
// bounds and alignments give), the menu bar from its main menu, Return for the default button, and
// the close box. The main window is a QMainWindow, a modal form a QDialog. The form and its
// components must outlive the window: delete the FormView first, then the form.
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/forms.h"
#include "platform/menus.h"

class QDialog;
class QMenuBar;
class QAction;

namespace qtview {

class ControlBinding;
class FrameClock;

class FormView {
public:
    enum class Kind { MainWindow, Dialog };

    FormView(TForm& form, Kind kind);
    // Lets go of every component it observes, then deletes the window.
    ~FormView();
    FormView(const FormView&) = delete;
    FormView& operator=(const FormView&) = delete;

    TForm* form() const { return m_form; }
    Kind kind() const { return m_kind; }
    QWidget* window() const { return m_window; }
    // The form's client area: the window less its menu bar.
    QWidget* client() const { return m_client; }
    QDialog* dialog() const;
    QMenuBar* menuBar() const { return m_menuBar; }
    // Paces the window's drawing; texts that change with every answer wait for its next frame.
    FrameClock& frameClock() const { return *m_frameClock; }

    ControlBinding* binding(const TComponent* component) const;
    QWidget* widgetFor(const TControl& control) const;
    // The control whose widget is w or holds it; nullptr when none.
    TControl* controlAt(const QWidget* w) const;
    // Whether the component is one of this window's live controls.
    bool holds(const TComponent* component) const;
    // The live control at that address, or nullptr (the address is never used as a pointer unchecked).
    TControl* liveControl(std::uintptr_t address) const;

    // The first show: the form's size and place (centred when it asks for it).
    void show();
    // As the close box: the main window ends its run (onClosed), a dialog ends with mrCancel.
    void close();
    // Runs when the main window has been closed.
    std::function<void()> onClosed;

    // Return in the window: clicks the focused button, else the form's default button.
    bool pressDefault();
    // Runs one input entry of a control (guarded), then ends a modal showing whose result is set.
    void input(const std::function<void()>& entry);
    void checkModalResult();

    // --- for the bindings ---
    void bindTree(TControl& control, QWidget* parentWidget);
    bool inLayout() const { return m_layoutDepth > 0; }
    struct LayoutScope {
        explicit LayoutScope(FormView& v) : view(v) { ++view.m_layoutDepth; }
        ~LayoutScope() { --view.m_layoutDepth; }
        FormView& view;
    };
    // Called by the window on its close box (returns whether the window may close).
    bool closeRequested();
    void clientResized();
    void windowResized();

private:
    void bindMainMenu();
    void rebuildMenuBar();
    void menuItemChanged(TMenuItem& item);

    TForm* m_form;
    Kind m_kind;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_client;
    QPointer<QMenuBar> m_menuBar;
    TMainMenu* m_mainMenu = nullptr;
    std::vector<std::pair<TMenuItem*, QPointer<QAction>>> m_menuActions;
    std::unordered_map<const TComponent*, std::unique_ptr<ControlBinding>> m_bindings;
    std::unordered_map<const QWidget*, ControlBinding*> m_byWidget;
    FrameClock* m_frameClock = nullptr;
    int m_layoutDepth = 0;
    bool m_closing = false;
    bool m_closed = false;
    bool m_shown = false;
};

}  // namespace qtview
