// The splitter bars dragged by the user: a drag stops where the side beyond the bar still shows its
// fixed panels whole and 30 pixels of what fills it, or where the resized side reaches its minimum;
// neither the bar nor anything beyond it leaves the window, and a drag back undoes it.
#include <gtest/gtest.h>

#include "mainwindowfixture.h"

namespace {

class SplitterDrag : public MainWindowTest {
protected:
    // Presses the bar, moves it by `by` and lets go, as the user drags it.
    void drag(TSplitter& splitter, QPoint by) {
        QWidget* bar = widget(splitter);
        const QPoint grab(1, 1);
        qttest::press(bar, grab, Qt::LeftButton);
        qttest::dragTo(bar, grab + by);
        qttest::release(bar, grab + by, Qt::LeftButton);
        qttest::pumpFor(10);
    }
    void expectInside(const TControl& outer, const TControl& inner) const {
        const QRect o = place(outer), i = place(inner);
        EXPECT_TRUE(o.contains(i)) << inner.name() << " " << i.y() << "+" << i.height() << " leaves "
                                   << outer.name() << " " << o.y() << "+" << o.height();
    }
    QRect clientArea() const { return window->client()->rect(); }
};

TEST_F(SplitterDrag, BandStopsWhereTheBottomStillShowsSendBoxStatusBarAndSomeList) {
    TcMainForm& f = *form;
    const int height = clientArea().height();
    const QRect status = place(f.StatusBar1), send = place(f.TypeChatPanel);

    // Once with the filter panel hidden, once shown: the panel then stays whole too.
    for (bool filters : {false, true}) {
        SCOPED_TRACE(filters ? "filters shown" : "filters hidden");
        f.FilterPanel.setVisible(filters);
        drag(f.Splitter1, QPoint(0, 2000));
        EXPECT_EQ(place(f.StatusBar1), status);
        EXPECT_EQ(place(f.TypeChatPanel), send);
        EXPECT_EQ(place(f.ServerListView).height(), 30);
        EXPECT_TRUE(clientArea().contains(place(f.Splitter1)));
        expectInside(f.ServerListGroupBox, f.ServerListView);
        if (filters) {
            EXPECT_EQ(place(f.FilterPanel).height(), 58);
            expectInside(f.ServerListGroupBox, f.FilterPanel);
        }
        EXPECT_EQ(place(f.Splitter1).top(), f.ChatChannelTabControl.height());
        EXPECT_GT(f.ChatChannelTabControl.height(), height / 2);
        qttest::saveShot(window->window(), filters ? "splitter-band-lowest-filters" : "splitter-band-lowest");

        // Dragged further at the limit, nothing moves; the way back is open.
        const int lowest = f.ChatChannelTabControl.height();
        drag(f.Splitter1, QPoint(0, 50));
        EXPECT_EQ(f.ChatChannelTabControl.height(), lowest);
        drag(f.Splitter1, QPoint(0, 150 - lowest));
        EXPECT_EQ(f.ChatChannelTabControl.height(), 150);
        EXPECT_EQ(place(f.BottomPanel).top(), 153);
    }

    // Upwards the band keeps its hundred pixels: a drag to 100 is taken, one beyond it refused.
    drag(f.Splitter1, QPoint(0, -50));
    EXPECT_EQ(f.ChatChannelTabControl.height(), 100);
    drag(f.Splitter1, QPoint(0, -2000));
    EXPECT_EQ(f.ChatChannelTabControl.height(), 100);
    EXPECT_EQ(place(f.Splitter1).top(), 100);
}

TEST_F(SplitterDrag, DetailsPanelAndServerListEachKeepTheirThirtyPixels) {
    TcMainForm& f = *form;
    const QRect box = place(f.ServerListGroupBox);

    // Leftwards the server list keeps 30 pixels beside the bar.
    drag(f.Splitter2, QPoint(-2000, 0));
    EXPECT_EQ(place(f.ServerListView).width(), 30);
    EXPECT_EQ(place(f.ServerListView).right() + 1, place(f.Splitter2).left());
    expectInside(f.ServerListGroupBox, f.Splitter2);
    expectInside(f.ServerListGroupBox, f.ServerInfoPanel);
    qttest::saveShot(window->window(), "splitter-details-widest");

    // Rightwards the details panel stops at its minimum of 30 pixels, inside the box.
    drag(f.Splitter2, QPoint(4000, 0));
    EXPECT_EQ(place(f.ServerInfoPanel).width(), 30);
    EXPECT_EQ(place(f.ServerInfoPanel).right(), place(f.ServerListView).right() + 3 + 30);
    expectInside(f.ServerListGroupBox, f.ServerInfoPanel);
    EXPECT_EQ(place(f.ServerListGroupBox), box);

    // Between the two detail lists: the player list keeps 30 pixels, the cvar list its minimum.
    drag(f.Splitter2, QPoint(-155, 0));
    ASSERT_EQ(f.ServerInfoPanel.width(), 185);
    drag(f.Splitter3, QPoint(0, 2000));
    EXPECT_EQ(place(f.PlayerListView).height(), 30);
    EXPECT_EQ(place(f.PlayerListView).bottom(), place(f.ServerInfoPanel).bottom());
    expectInside(f.ServerInfoPanel, f.Splitter3);
    qttest::saveShot(window->window(), "splitter-cvars-tallest");
    drag(f.Splitter3, QPoint(0, -2000));
    EXPECT_EQ(place(f.cvarListView).height(), 30);
    EXPECT_EQ(place(f.Splitter3).top(), place(f.ServerInfoPanel).top() + 30);
}

}  // namespace
