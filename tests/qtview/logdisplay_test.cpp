// The log display on screen: a tab change shows the channel's log with its last line in view.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>

#include "mainwindowfixture.h"
#include "qtview/bindings.h"

namespace {

TEST_F(MainWindowTest, ATabChangeShowsTheLogWithItsLastLineInView) {
    TcMainForm& f = *form;
    ASSERT_TRUE(f.AddChannel(5));
    f.SetChannelName("5 #Lobby");  // naming shows the new channel's tab
    // More lines than the display holds, some of them longer than its width.
    for (int i = 0; i < 60; ++i) {
        const std::string line = "line " + std::to_string(i) + (i % 3 == 0 ? std::string(150, 'w') : "");
        f.AddToIrcLogFormatted(5, "lobby " + line);
        f.AddToIrcLogFormatted(0, "system " + line);
    }
    auto* log = widget<QPlainTextEdit>(f.DisplayMemo);
    QTabBar* tabs =
        static_cast<qtview::TabControlBinding*>(window->binding(&f.ChatChannelTabControl))->tabBar();
    ASSERT_EQ(tabs->count(), 2);
    ASSERT_EQ(tabs->currentIndex(), 1);
    for (int tab : {0, 1}) {
        // The user has scrolled up to read, then clicks the other tab.
        log->verticalScrollBar()->setValue(0);
        tabs->setCurrentIndex(tab);  // as a click on the tab does
        qttest::pumpFor(20);
        EXPECT_EQ(f.ChatChannelTabControl.tag(), tab == 1 ? 5 : 0);
        EXPECT_EQ(log->document()->blockCount(), f.DisplayMemo.lineCount()) << tab;
        EXPECT_GT(f.DisplayMemo.lineCount(), 59) << tab;
        const QScrollBar* bar = log->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << tab;
        EXPECT_EQ(bar->value(), bar->maximum()) << tab;
        // The last line's block is the one at the bottom of the viewport.
        const QTextBlock bottom = log->cursorForPosition(QPoint(2, log->viewport()->height() - 2)).block();
        EXPECT_EQ(bottom.blockNumber(), log->document()->blockCount() - 1) << tab;
    }
}

}  // namespace
