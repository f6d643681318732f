#pragma once
// Single-line edits and the multi-line memo.
#include <climits>
#include <string>
#include <vector>

#include "platform/control.h"

class TEdit : public TControl {
public:
    using TControl::TControl;

    const std::string& text() const { return m_text; }
    // Any change of the text, by code or by the user, runs OnChange (unguarded: inside the caller).
    void setText(const std::string& text);
    // Limit for typing only (0: none); the view enforces it, code may set longer texts.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int n);
    // Non-zero: every character is shown as this one.
    char passwordChar() const { return m_passwordChar; }
    void setPasswordChar(char c);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    TNotifyEvent OnChange;

    // The user changed the text (the view); OnChange runs guarded.
    void userSetText(const std::string& text);

private:
    std::string m_text;
    int m_maxLength = 0;
    char m_passwordChar = 0;
    bool m_readOnly = false;
};

// The masked edit is only ever used without a mask, to hide a password.
class TMaskEdit : public TEdit {
public:
    using TEdit::TEdit;
};

enum class TScrollStyle { None, Horizontal, Vertical, Both };

using TDragOverEvent =
    std::function<void(TComponent* sender, TComponent* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TComponent* sender, TComponent* source, int x, int y)>;

class TMemo : public TControl {
public:
    using TControl::TControl;

    const std::vector<std::string>& lines() const { return m_lines; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // The lines joined by CR LF.
    std::string text() const;
    // Split at CR LF, lone CR or lone LF; a final line end adds no empty line. Notifies Reset.
    void setText(const std::string& text);
    // Appends one line (Inserted at its index).
    void append(const std::string& line);
    void clear();

    // Caret position as an offset into text(); the view moves the caret there.
    int selStart() const { return m_selStart; }
    void setSelStart(int pos);
    void caretToEnd() { setSelStart(static_cast<int>(text().size())); }

    // Scroll the display by so many lines (positive: down); notifies Scroll.
    void scrollBy(int lines);
    void scrollToEnd() { scrollBy(INT_MAX); }

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool v);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v);
    bool wantReturns() const { return m_wantReturns; }
    void setWantReturns(bool v);
    int maxLength() const { return m_maxLength; }  // typing only; 0: none
    void setMaxLength(int n);
    TScrollStyle scrollBars() const { return m_scrollBars; }
    void setScrollBars(TScrollStyle s);

    TNotifyEvent OnChange;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;

    // User input (the view): the typed text replaces the whole; OnChange runs guarded. With a limit,
    // a text longer than the limit that is not shorter than the one there is refused.
    void userSetText(const std::string& text);
    // Something is dragged over the memo: accept starts as whether a drop handler exists.
    bool dragOver(TComponent* source, int x, int y, TDragState state);
    void dragDrop(TComponent* source, int x, int y);

private:
    std::vector<std::string> m_lines;
    int m_selStart = 0;
    bool m_readOnly = false;
    bool m_wordWrap = true;
    bool m_wantReturns = true;
    int m_maxLength = 0;
    TScrollStyle m_scrollBars = TScrollStyle::None;
};
