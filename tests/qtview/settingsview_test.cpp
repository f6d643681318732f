// The settings dialog under the Qt view: the password shows as "*", OK carries its check mark, and
// "..." runs the real file dialog, which lists the game's Linux builds and every file, and takes a
// file that does not exist yet without adding ".exe" to it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>

#include "mainwindowfixture.h"

namespace {

// The names the file dialog lists (enabled entries under its folder), sorted.
QStringList listed(QFileDialog* dialog) {
    QStringList names;
    auto* list = dialog->findChild<QListView*>("listView");
    if (!list || !list->model()) return names;
    const QAbstractItemModel* model = list->model();
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (model->flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
    }
    names.sort();
    return names;
}

QPushButton* buttonWithText(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Green where the glyph is drawn: the check mark of an OK button.
bool hasGreenInk(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && c.green() > 96 && c.red() < 64 && c.blue() < 64) return true;
        }
    return false;
}

using SettingsView = MainWindowTest;

TEST_F(SettingsView, PasswordStarsCheckMarkAndTheRealFileDialog) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList files = {"etqw",   "etqw.x86",  "etqw-rthread.x86", "etqw.exe",
                               "readme", "notes.txt", "etqwded.x86"};
    for (const QString& name : files) std::ofstream((folder.path() + "/" + name).toStdString()) << "x";
    const QString chosen = folder.path() + "/etqw-new";

    QString stars, filterOnOpen, shownPath;
    QStringList gameFiles, allFiles, filters;
    bool glyph = false, fileDialogSeen = false;
    qttest::whenModalOpens([&](QWidget* settings) {
        for (QLineEdit* edit : settings->findChildren<QLineEdit*>()) {
            if (edit->echoMode() != QLineEdit::Password) continue;
            edit->setText("abcd");
            stars = edit->displayText();
        }
        QPushButton* ok = buttonWithText(settings, "OK");
        if (ok) glyph = hasGreenInk(ok->icon());
        qttest::saveShot(settings, "settings-dialog");

        qttest::whenModalOpens(
            [&](QWidget* modal) {
                auto* dialog = static_cast<QFileDialog*>(modal);
                fileDialogSeen = true;
                dialog->setDirectory(folder.path());
                filters = dialog->nameFilters();
                filterOnOpen = dialog->selectedNameFilter();
                qttest::pumpUntil([&] { return listed(dialog).size() == 5; });
                gameFiles = listed(dialog);
                qttest::saveShot(dialog, "file-dialog-game");
                dialog->selectNameFilter(filters.value(1));
                qttest::pumpUntil([&] { return listed(dialog).size() == files.size(); });
                allFiles = listed(dialog);
                qttest::saveShot(dialog, "file-dialog-all-files");
                // A name typed that names no file yet is taken as it stands.
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (name) name->setText("etqw-new");
                if (auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox"))
                    if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) open->click();
                if (dialog->isVisible()) dialog->reject();  // never leave the loop open
            },
            [](QWidget* modal) { return qobject_cast<QFileDialog*>(modal) != nullptr; });
        if (QPushButton* browse = buttonWithText(settings, "...")) browse->click();
        for (QLineEdit* edit : settings->findChildren<QLineEdit*>())
            if (edit->isReadOnly() && edit->isVisible()) shownPath = edit->text();
        if (ok) ok->click();
        if (settings->isVisible()) settings->close();
    });
    window->menuBar()->actions().at(2)->trigger();

    EXPECT_EQ(stars, "****");
    EXPECT_TRUE(glyph);
    ASSERT_TRUE(fileDialogSeen);
    EXPECT_EQ(filters, (QStringList{"ET:QW Executable (etqw.exe etqw*)", "All Files (*)"}));
    EXPECT_EQ(filterOnOpen, filters.value(0));
    EXPECT_EQ(gameFiles, (QStringList{"etqw", "etqw-rthread.x86", "etqw.exe", "etqw.x86", "etqwded.x86"}));
    QStringList everything = files;
    everything.sort();
    EXPECT_EQ(allFiles, everything);
    EXPECT_EQ(shownPath, chosen);
    // OK stored the path as chosen, and the window read it again.
    EXPECT_EQ(QString::fromStdString(form->GameExePath), chosen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
