#pragma once
// The bindings of each kind of control. makeBinding (binding.h) picks the one that fits.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <vector>

#include "platform/buttons.h"
#include "platform/edits.h"
#include "platform/listbox.h"
#include "platform/panels.h"
#include "qtview/binding.h"

namespace qtview {

class ButtonBinding : public ControlBinding {
public:
    ButtonBinding(FormView& form, TButton& button, QWidget* parent);

protected:
    void syncProperties() override;

private:
    TButton& button() const { return static_cast<TButton&>(*control()); }
    QPushButton* m_push;
};

class CheckBoxBinding : public ControlBinding {
public:
    CheckBoxBinding(FormView& form, TCheckBox& box, QWidget* parent);

protected:
    void syncProperties() override;

private:
    QCheckBox* m_box;
};

class EditBinding : public ControlBinding {
public:
    EditBinding(FormView& form, TEdit& edit, QWidget* parent);

protected:
    void syncProperties() override;

private:
    TEdit& edit() const { return static_cast<TEdit&>(*control()); }
    QLineEdit* m_line;
    QString m_accepted;  // the last text within the typing limit
};

class MemoWidget;

class MemoBinding : public ControlBinding {
public:
    MemoBinding(FormView& form, TMemo& memo, QWidget* parent);

protected:
    void syncProperties() override;
    void syncContents() override;
    void contentsChanged(const Change& change) override;

private:
    TMemo& memo() const { return static_cast<TMemo&>(*control()); }
    void userEdited();
    void moveCaret(int offset);
    void scrollLines(int lines);

    MemoWidget* m_edit;
    int m_lineCount = 0;  // lines the widget shows (an empty document shows none)
    bool m_userTyping = false;
};

class ListBoxWidget;

class ListBoxBinding : public ControlBinding {
public:
    ListBoxBinding(FormView& form, TListBox& box, QWidget* parent);

protected:
    void syncContents() override;
    void contentsChanged(const Change& change) override;

private:
    TListBox& box() const { return static_cast<TListBox&>(*control()); }
    void showSelection();

    ListBoxWidget* m_list;
};

class ComboBoxBinding : public ControlBinding {
public:
    ComboBoxBinding(FormView& form, TComboBox& combo, QWidget* parent);

protected:
    void syncProperties() override;
    void syncContents() override;
    void contentsChanged(const Change& change) override;

private:
    TComboBox& combo() const { return static_cast<TComboBox&>(*control()); }
    QComboBox* m_combo;
};

class LabelBinding : public ControlBinding {
public:
    LabelBinding(FormView& form, TControl& label, QWidget* parent);
    // A label without word wrap is as wide as its caption, its aligned edge staying in place.
    void applyGeometry() override;

protected:
    void syncProperties() override;

private:
    QLabel* m_label;
};

class PanelWidget;

class PanelBinding : public ControlBinding {
public:
    PanelBinding(FormView& form, TPanel& panel, QWidget* parent);
    QRect clientRect() const override;

protected:
    void syncProperties() override;

private:
    PanelWidget* m_panel;
};

class GroupBoxBinding : public ControlBinding {
public:
    GroupBoxBinding(FormView& form, TGroupBox& box, QWidget* parent);
    QRect clientRect() const override;
    // The caption as the box paints it (shortened where it would run under a control).
    QString shownCaption() const;

protected:
    void syncProperties() override;

private:
    QGroupBox* m_box;
};

// A status panel: a framed line of text, as wide as its panel, drawn as a label draws it. Its text
// changes with every query and answer; a label would ask the bar to lay itself out again each time
// (and the bar then repaints whole), this one repaints only itself.
class PanelLabel : public QFrame {
public:
    PanelLabel(const QString& text, Qt::Alignment alignment, int width, QWidget* parent);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment;
};

class StatusBarBinding : public ControlBinding {
public:
    StatusBarBinding(FormView& form, TStatusBar& bar, QWidget* parent);
    // The panel labels, left to right (for tests and the screenshot).
    const std::vector<PanelLabel*>& panels() const { return m_panels; }

protected:
    void syncContents() override;
    void contentsChanged(const Change& change) override;

private:
    TStatusBar& bar() const { return static_cast<TStatusBar&>(*control()); }
    QStatusBar* m_bar;
    std::vector<PanelLabel*> m_panels;
};

class UpDownBinding : public ControlBinding {
public:
    UpDownBinding(FormView& form, TUpDown& upDown, QWidget* parent);
    void applyGeometry() override;
};

class TrackBarBinding : public ControlBinding {
public:
    TrackBarBinding(FormView& form, TTrackBar& bar, QWidget* parent);

protected:
    void syncProperties() override;

private:
    TTrackBar& bar() const { return static_cast<TTrackBar&>(*control()); }
    QSlider* m_slider;
};

class TabControlWidget;

class TabControlBinding : public ControlBinding {
public:
    TabControlBinding(FormView& form, TTabControl& tabs, QWidget* parent);
    QRect clientRect() const override;
    QTabBar* tabBar() const;

protected:
    void syncProperties() override;
    void syncContents() override;
    void contentsChanged(const Change& change) override;

private:
    TTabControl& tabs() const { return static_cast<TTabControl&>(*control()); }
    void showSelection();

    TabControlWidget* m_tabWidget;
    bool m_styled = false;
};

class SplitterBinding : public ControlBinding {
public:
    SplitterBinding(FormView& form, TSplitter& splitter, QWidget* parent);
};

// Any other control: a plain container.
class PlainBinding : public ControlBinding {
public:
    PlainBinding(FormView& form, TControl& control, QWidget* parent);
};

}  // namespace qtview
