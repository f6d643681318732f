#pragma once
// The base of every headless component: a name, an owner, a tag and one observer slot through which
// the view (or a test) learns what changed. Components hold state and raise events; they know nothing
// of any screen.
//
// Ownership: the owner lists its components (in creation order) but never frees them. Components are
// members of their form or are held by whoever created them. A component that outlives its owner is
// detached from it and counts as destroying from then on.
#include <functional>
#include <string>
#include <vector>

class TComponent;

using TNotifyEvent = std::function<void(TComponent* sender)>;

enum class TAlign { None, Top, Bottom, Left, Right, Client };
enum class TAlignment { Left, Right, Center };
enum class TMouseButton { Left, Right, Middle };
using TShiftState = unsigned;
namespace ss {
constexpr TShiftState Shift = 1, Alt = 2, Ctrl = 4, Left = 8, Right = 16, Middle = 32, Double = 64;
}
// The edges of its parent a control keeps its distance to when the parent is resized; a control
// anchored to both opposite edges stretches with it.
using TAnchors = unsigned;
namespace ak {
constexpr TAnchors Left = 1, Top = 2, Right = 4, Bottom = 8;
}
enum class TCursor { Default, Arrow, HourGlass, VSplit, HSplit, IBeam, Drag, No, HandPoint };
enum class TCheckBoxState { Unchecked, Checked, Grayed };
enum class TDragState { Enter, Leave, Move };

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// What changed in a component. For rows, lines, items, tabs, panels and menu entries `index` is the
// position concerned and `count` the number of entries inserted or removed; a list view's `column` is
// 0 for the caption and i + 1 for sub-item i (-1: the whole row). Reset: re-read everything.
struct Change {
    enum Kind {
        Property,     // a plain property (caption, bounds, visible, enabled, text, state ...)
        Reset,        // contents replaced or reordered as a whole
        Inserted,     // entries [index, index + count) are new
        Removed,      // entries [index, index + count) are gone
        Updated,      // entry `index` (cell `column`) has new text
        Selection,    // the selected entry (index, -1 none), tab index, caret or item index
        MakeVisible,  // scroll entry `index` fully into view
        Scroll,       // scroll by `count` lines (memo); count = INT_MAX: to the end
        Columns,      // a list view's columns changed
    };
    Kind kind = Property;
    int index = -1;
    int count = 0;
    int column = -1;
};

using TObserver = std::function<void(const Change&)>;

struct TFont {
    std::string name;  // empty: the view's default sans-serif face
    int size = 8;      // points
    bool operator==(const TFont&) const = default;
};

class TComponent {
public:
    TComponent(TComponent* owner, std::string name);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& name() const { return m_name; }
    TComponent* owner() const { return m_owner; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The components this one owns, in creation order (a destroyed one drops out).
    const std::vector<TComponent*>& components() const { return m_components; }
    TComponent* findComponent(const std::string& name) const;

    // True once this component's or an owner's destruction has begun.
    bool destroying() const;
    // Marks the start of destruction (a form calls it before its own destroy handler runs).
    void beginDestroy() { m_destroying = true; }

    // The one observer slot (the view's); notify() does nothing while it is empty.
    TObserver observer;
    void notify(const Change& change) const;
    void notify(Change::Kind kind, int index = -1, int count = 0, int column = -1) const;

private:
    std::string m_name;
    TComponent* m_owner;
    int m_tag = 0;
    bool m_destroying = false;
    bool m_ownerGone = false;
    std::vector<TComponent*> m_components;
};
