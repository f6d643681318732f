#include "platform/edits.h"

#include <algorithm>

#include "platform/dispatch.h"

void TEdit::setText(const std::string& text) {
    if (m_text == text) return;
    m_text = text;
    notify(Change::Property);
    if (OnChange) OnChange(this);
}

void TEdit::userSetText(const std::string& text) {
    if (m_text == text) return;
    m_text = text;
    notify(Change::Property);
    if (OnChange) plat::runHandler([this] { OnChange(this); });
}

void TEdit::setMaxLength(int n) {
    if (m_maxLength == n) return;
    m_maxLength = n;
    notify(Change::Property);
}

void TEdit::setPasswordChar(char c) {
    if (m_passwordChar == c) return;
    m_passwordChar = c;
    notify(Change::Property);
}

void TEdit::setReadOnly(bool readOnly) {
    if (m_readOnly == readOnly) return;
    m_readOnly = readOnly;
    notify(Change::Property);
}

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// The length of the lines joined by CR LF.
std::size_t joinedLength(const std::vector<std::string>& lines) {
    std::size_t length = lines.empty() ? 0 : 2 * (lines.size() - 1);
    for (const std::string& line : lines) length += line.size();
    return length;
}

}  // namespace

std::string TMemo::text() const {
    std::string out;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i) out += "\r\n";
        out += m_lines[i];
    }
    return out;
}

void TMemo::setText(const std::string& text) {
    std::vector<std::string> lines = splitLines(text);
    if (lines == m_lines) return;
    m_lines = std::move(lines);
    m_selStart = 0;
    notify(Change::Reset);
    if (OnChange) OnChange(this);
}

void TMemo::userSetText(const std::string& text) {
    std::vector<std::string> lines = splitLines(text);
    if (lines == m_lines) return;
    // Typing stops at the limit: a text over it is refused unless it is shorter than the one there,
    // which code may have made longer (a drop); that text is never cut.
    const std::size_t length = joinedLength(lines);
    if (m_maxLength > 0 && length > static_cast<std::size_t>(m_maxLength) && length >= joinedLength(m_lines))
        return;
    m_lines = std::move(lines);
    m_selStart = std::min<int>(m_selStart, static_cast<int>(this->text().size()));
    notify(Change::Reset);
    if (OnChange) plat::runHandler([this] { OnChange(this); });
}

void TMemo::append(const std::string& line) {
    std::vector<std::string> add = splitLines(line);
    // An empty text is still one (empty) line.
    if (add.empty()) add.emplace_back();
    int first = lineCount();
    m_lines.insert(m_lines.end(), add.begin(), add.end());
    notify(Change::Inserted, first, static_cast<int>(add.size()));
    if (OnChange) OnChange(this);
}

void TMemo::clear() {
    if (m_lines.empty()) return;
    m_lines.clear();
    m_selStart = 0;
    notify(Change::Reset);
    if (OnChange) OnChange(this);
}

void TMemo::setSelStart(int pos) {
    pos = std::clamp(pos, 0, static_cast<int>(text().size()));
    if (m_selStart == pos) return;
    m_selStart = pos;
    notify(Change::Selection, pos);
}

void TMemo::scrollBy(int lines) {
    if (lines != 0) notify(Change::Scroll, -1, lines);
}

void TMemo::setReadOnly(bool v) {
    if (m_readOnly == v) return;
    m_readOnly = v;
    notify(Change::Property);
}
void TMemo::setWordWrap(bool v) {
    if (m_wordWrap == v) return;
    m_wordWrap = v;
    notify(Change::Property);
}
void TMemo::setWantReturns(bool v) {
    if (m_wantReturns == v) return;
    m_wantReturns = v;
    notify(Change::Property);
}
void TMemo::setMaxLength(int n) {
    if (m_maxLength == n) return;
    m_maxLength = n;
    notify(Change::Property);
}
void TMemo::setScrollBars(TScrollStyle s) {
    if (m_scrollBars == s) return;
    m_scrollBars = s;
    notify(Change::Property);
}

bool TMemo::dragOver(TComponent* source, int x, int y, TDragState state) {
    bool accept = static_cast<bool>(OnDragOver);
    if (!accept) return false;
    bool ran = false;
    plat::runHandler([&] {
        OnDragOver(this, source, x, y, state, accept);
        ran = true;
    });
    return ran && accept;
}

void TMemo::dragDrop(TComponent* source, int x, int y) {
    if (OnDragDrop) plat::runHandler([&] { OnDragDrop(this, source, x, y); });
}
