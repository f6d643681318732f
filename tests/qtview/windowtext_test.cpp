// Texts of the main window that must be read whole: the log display wraps its long lines and keeps
// its last line in view, the server group's caption stays clear of the button row, and the send
// button keeps its own size beside the send box.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "mainwindowfixture.h"
#include "qtview/bindings.h"

namespace {

class WindowText : public MainWindowTest {};

TEST_F(WindowText, LongLogLinesWrapAndTheLastLineStaysInView) {
    TcMainForm& f = *form;
    auto* log = widget<QPlainTextEdit>(f.DisplayMemo);
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    const std::string notice =
        "NOTICE: Reply from server not in ServerManager: 127.0.0.9:27733, info discarded.";
    const std::string resolver =
        "Resolving master.example.invalid failed: Name or service not known (the master list is asked "
        "for again later)";
    // The end of the line just written comes on screen, whole.
    auto lastLineInView = [log](const std::string& line) {
        QTextCursor end(log->document());
        end.movePosition(QTextCursor::End);
        return log->document()->lastBlock().text().endsWith(QString::fromStdString(line)) &&
               log->viewport()->rect().contains(log->cursorRect(end));
    };
    for (int i = 0; i < 12; ++i) {
        const std::string& line = i % 3 == 2 ? resolver : notice;
        f.AddToIrcLogFormatted(0, line);
        EXPECT_TRUE(qttest::pumpUntil([&] { return lastLineInView(line); }, 1000)) << "line " << i;
    }
    // Each long line takes more than one row of the display; nothing runs on to the right.
    const QTextBlock last = log->document()->lastBlock();
    EXPECT_TRUE(last.text().endsWith("later)"));
    EXPECT_GT(last.layout()->lineCount(), 1);
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
    for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next())
        EXPECT_LE(b.layout()->boundingRect().width(), log->viewport()->width()) << b.text().toStdString();
    qttest::saveShot(window->window(), "log-wrapped");
}

TEST_F(WindowText, GroupCaptionShowsFourDigitCountsWholeAndElidesLongerOnes) {
    TcMainForm& f = *form;
    auto* box = widget<QGroupBox>(f.ServerListGroupBox);
    auto& binding = *static_cast<qtview::GroupBoxBinding*>(window->binding(&f.ServerListGroupBox));
    const int buttonsLeft = widget(f.ToggleUpdateButton)->x();
    struct Case {
        const char* caption;
        bool whole;
    };
    for (const Case& c :
         {Case{"Active Servers", true}, Case{"Active Servers (9999)", true},
          Case{"Active Servers (9999) (9999)", true}, Case{"Active Servers (123456) (123456)", false},
          Case{"Active Servers (123456789) (123456789)", false}}) {
        SCOPED_TRACE(c.caption);
        f.ServerListGroupBox.setCaption(c.caption);
        EXPECT_TRUE(qttest::pumpUntil([&] { return box->title() == c.caption; }, 1000));
        const QString shown = binding.shownCaption();
        if (c.whole) {
            EXPECT_EQ(shown, c.caption);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith("Active Servers (")) << shown.toStdString();
        }
        EXPECT_FALSE(captionInkFrom(box, buttonsLeft));
        if (c.caption == std::string("Active Servers (9999) (9999)"))
            qttest::saveShot(window->window(), "caption-four-digits");
        if (!c.whole) qttest::saveShot(window->window(), "caption-elided");
    }
    // The look for ink sees the caption where it is drawn.
    f.ServerListGroupBox.setCaption("Active Servers (9999) (9999)");
    ASSERT_TRUE(qttest::pumpUntil([&] { return box->title() == "Active Servers (9999) (9999)"; }, 1000));
    EXPECT_TRUE(captionInkFrom(box, buttonsLeft - 60));
}

TEST_F(WindowText, SendButtonKeepsItsOwnSizeBesideTheSendBox) {
    TcMainForm& f = *form;
    for (int width : {811, 1011, 640}) {
        SCOPED_TRACE(width);
        window->window()->resize(width, 627);
        qttest::pumpFor(10);
        const int client = window->client()->width();
        const QRect panel = place(f.TypeChatPanel), send = place(f.SendChatMsgButton),
                    input = place(f.SendEditMemo);
        EXPECT_EQ(send, QRect(panel.left(), panel.top() + 3, 59, 16));
        EXPECT_EQ(input, QRect(panel.left() + 59, panel.top(), client - 59, 22));
        EXPECT_EQ(widget<QPushButton>(f.SendChatMsgButton)->text(), "Send");
    }
    window->window()->resize(811, 627);
    qttest::pumpFor(10);
    qttest::saveShot(window->window(), "send-panel");
}

}  // namespace
