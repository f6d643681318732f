#pragma once
// The Qt side of the view tests: one QApplication for the whole program (offscreen unless a platform
// is named), input events as a user would make them, and waiting on the Qt loop.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>

// Texts in test failures as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace qttest {

// Runs the Qt loop until done() or the time-out (real time); returns done().
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Runs the Qt loop for about ms.
void pumpFor(int ms);

// A button press and release (a click), a press alone, or a move with the left button held.
void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void press(QWidget* widget, QPoint at, Qt::MouseButton button);
void release(QWidget* widget, QPoint at, Qt::MouseButton button);
void dragTo(QWidget* widget, QPoint at);
void key(QWidget* widget, int key, const QString& text = QString());

// Writes the widget as it looks to artifacts/<name>.png beside the test programs' folder.
void saveShot(QWidget* widget, const QString& name);

// Runs `whileOpen` once a popup menu or a modal window is open (from inside its nested loop).
void whenPopupOpens(std::function<void(QWidget* popup)> whileOpen);
// `wanted` picks the modal window meant (one opened from inside another modal one); none: any.
void whenModalOpens(std::function<void(QWidget* modal)> whileOpen, std::function<bool(QWidget*)> wanted = {});

}  // namespace qttest
