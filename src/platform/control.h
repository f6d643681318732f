#pragma once
// A visible component: place and size inside its parent, alignment, visibility, caption, hint, font,
// cursor, focus, and the click and mouse-down events. The view lays the controls out from these values
// and forwards the user's input through click() and mouseDown().
#include <string>
#include <vector>

#include "platform/component.h"

using TMouseEvent =
    std::function<void(TComponent* sender, TMouseButton button, TShiftState shift, int x, int y)>;

class TControl : public TComponent {
public:
    TControl(TComponent* owner, std::string name);
    ~TControl() override;

    // The control this one lies in; its children in the order they were given it.
    TControl* parent() const { return m_parent; }
    void setParent(TControl* parent);
    const std::vector<TControl*>& controls() const { return m_controls; }

    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setLeft(int v) { setBounds(v, m_top, m_width, m_height); }
    void setTop(int v) { setBounds(m_left, v, m_width, m_height); }
    void setWidth(int v) { setBounds(m_left, m_top, v, m_height); }
    void setHeight(int v) { setBounds(m_left, m_top, m_width, v); }
    void setBounds(int left, int top, int width, int height);

    TAlign align() const { return m_align; }
    void setAlign(TAlign align);
    // Left and top by default. Only controls without alignment follow their anchors.
    TAnchors anchors() const { return m_anchors; }
    void setAnchors(TAnchors anchors) { m_anchors = anchors; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Visible and enabled, and so is every parent below the form: what the user can reach.
    bool reachable() const;

    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    const std::string& hint() const { return m_hint; }
    void setHint(const std::string& hint);
    bool showHint() const { return m_showHint; }
    void setShowHint(bool show);
    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool tabStop);
    const TFont& font() const { return m_font; }
    void setFont(const TFont& font);
    TCursor cursor() const { return m_cursor; }
    void setCursor(TCursor cursor);

    // Gives this control the keyboard focus (recorded on Screen, carried out by the view).
    void setFocus();
    bool focused() const;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;

    // User input, for the view and tests; handlers run guarded (plat::runHandler).
    virtual void click();
    void mouseDown(TMouseButton button, TShiftState shift, int x, int y);

protected:
    // Runs OnClick guarded.
    void runClick();

private:
    TControl* m_parent = nullptr;
    std::vector<TControl*> m_controls;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TAlign m_align = TAlign::None;
    TAnchors m_anchors = ak::Left | ak::Top;
    bool m_visible = true;
    bool m_enabled = true;
    std::string m_caption;
    std::string m_hint;
    bool m_showHint = false;
    bool m_tabStop = false;
    TFont m_font;
    TCursor m_cursor = TCursor::Default;
};
