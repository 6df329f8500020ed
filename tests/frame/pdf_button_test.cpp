/*
 * Tests PdfButton, which builds a PDF through a callback, asks for a place with the save dialog
 * and writes the bytes there, and saveFile, which writes text through the same dialog. The
 * fixture's make callback counts its calls and throws `failure` when that is set, so one fixture
 * serves both success and failure. The save dialog is answered by answerSaveDialog on the event
 * loop's next turn, and waitUntilDone then spins until the button is enabled again. Checks go
 * through the accessibility tree: the button by its label, the Show in folder button after a save,
 * and static texts for errors.
 */
#include "frame/pdf_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "accessibility.h"
#include "frame/language.h"
#include "frame/save_file.h"
#include "frame_test_support.h"
#include "util/wait.h"

namespace vb {
namespace {

using test::answerSaveDialog;
using test::SeenDialog;

// Runs the event loop until the button has finished its click (the dialog is answered on
// the first turn; the save ends a few turns later).
void waitUntilDone(const PdfButton& button) {
    // Gives up after ten seconds, so a click that never finishes fails the checks below instead of
    // hanging the test; each turn waits at most 10 ms for events.
    QElapsedTimer deadline;
    deadline.start();
    while (!button.button()->isEnabled() && deadline.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, which never equals the expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts a screen reader reads under `root` (besides the buttons' names).
QStringList shownTexts(QWidget* root) {
    // Lets widgets added on the last turn show first, as accessibleNamed does.
    QApplication::processEvents();
    QStringList texts;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible) return;
        if (node->role() == QAccessible::StaticText) texts << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return texts;
}

struct PdfButtonCase : ::testing::Test {
    PdfButtonCase() : settings(folder.filePath("settings.ini")), language(settings) {
        button = new PdfButton(
            language, [this] { return language.text("teamResults"); },
            [] { return QStringLiteral("Spring League: Day 1? - Team results"); },
            [this] {
                ++made;
                // With a failure set, the build throws; the button must catch it and show its
                // message.
                if (!failure.empty()) throw std::runtime_error(failure);
                return pdf;
            },
            PdfButton::Style::secondary, &window);
        window.resize(600, 80);
        window.show();
    }
    // Built from the same key as the title callback, so the expected label follows the current
    // language.
    QString label() const { return "PDF: " + language.text("teamResults"); }
    size_t shown(QAccessible::Role role, const QString& name) {
        return test::accessibleNamed(&window, role, name).size();
    }

    QTemporaryDir folder;
    Settings settings;
    Language language;
    QWidget window;
    PdfButton* button;
    int made = 0;
    std::string failure;
    // Bytes a text conversion would spoil: a NUL, a high byte and a line feed.
    const std::string pdf{"%PDF-1.4\n\0\xff\r\n%%EOF", 19};
};

TEST_F(PdfButtonCase, SavesCancelsAndShowsFailures) {
    // A path inside a folder that does not exist, so the write fails after the dialog has been
    // answered.
    const QString missingFolder = folder.filePath("missing/report.pdf");
    struct Step {
        const char* what;
        const char* makeFailure;  // "" builds the document
        QString answer;           // "" cancels the dialog
        bool saved;
        QString error;  // contained in the error shown, "" for none
    };
    // The steps run in order on one button, so each also checks the state the one before left: a
    // cancel after a save must remove the Show in folder button, and a save after a failure must
    // clear the error.
    const std::vector<Step> steps = {
        {"save", "", folder.filePath("first.pdf"), true, ""},
        {"cancel after a save", "", "", false, ""},
        {"make fails", "no results yet", "", false, "no results yet"},
        {"folder does not exist", "", missingFolder, false, QDir::toNativeSeparators(missingFolder)},
        {"save again", "", folder.filePath("second.pdf"), true, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        failure = step.makeFailure;
        // Listing the files first lets a step that must not save show it wrote nothing at all.
        const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
        const int madeBefore = made;
        // Found by its spoken label each time, which fails the step if the label did not come back
        // after the last click.
        QWidget* pdfButton = test::accessibleWidget(&window, QAccessible::Button, label());
        ASSERT_EQ(pdfButton, button->button());
        SeenDialog seen;
        // Armed before the click, since the dialog is looked for on the next turn of the event
        // loop.
        answerSaveDialog(seen, step.answer, [&] {
            // Busy while the dialog is open: disabled, and a second click builds nothing.
            EXPECT_FALSE(button->button()->isEnabled());
            EXPECT_EQ(button->button()->text(), language.text("making"));
            // This second click must build nothing: the count below allows one build per step.
            button->button()->click();
        });
        QTest::mouseClick(pdfButton, Qt::LeftButton);
        waitUntilDone(*button);

        EXPECT_EQ(made, madeBefore + 1);
        // The dialog opens only when the build succeeded; a failing build ends the click before
        // any dialog.
        EXPECT_EQ(seen.opened, !*step.makeFailure);
        if (seen.opened) {
            // The title "Spring League: Day 1? - Team results" loses its ':' and '?', giving
            // "Spring League Day 1 - Team results" plus ".pdf".
            EXPECT_EQ(seen.proposedName, "Spring League Day 1 - Team results.pdf");
            EXPECT_EQ(seen.filters, QStringList{"PDF (*.pdf)"});
        }
        if (step.saved) {
            // Compared byte for byte, so a write that altered the NUL, the high byte or the line
            // ends fails.
            EXPECT_EQ(contentOf(step.answer), QByteArray::fromStdString(pdf));
        } else {
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), filesBefore);
        }
        EXPECT_TRUE(button->button()->isEnabled());
        EXPECT_EQ(button->button()->text(), label());
        // The Show in folder button is there only right after a save; a cancel or a failure
        // removes it.
        EXPECT_EQ(shown(QAccessible::Button, language.text("showInFolder")), step.saved ? 1u : 0u);
        const QStringList texts = shownTexts(&window);
        if (step.error.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
        } else {
            // Exactly one static text, the error, which must name what failed: the build's message
            // or the missing path in native separators.
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts.front().contains(step.error)) << texts.front().toStdString();
        }
    }
}

TEST_F(PdfButtonCase, TextsFollowTheLanguage) {
    SeenDialog seen;
    answerSaveDialog(seen, folder.filePath("report.pdf"));
    QTest::mouseClick(button->button(), Qt::LeftButton);
    waitUntilDone(*button);
    // Switching after the save must relabel both the PDF button and the Show in folder button the
    // save left, without another click.
    language.setLang("en");
    EXPECT_EQ(shown(QAccessible::Button, "PDF: Team results"), 1u);
    EXPECT_EQ(shown(QAccessible::Button, "Show in folder"), 1u);
}

TEST(SaveFile, WritesTextAsUtf8) {
    QTemporaryDir folder;
    const QString path = folder.filePath("rules.vbrules");
    SeenDialog seen;
    answerSaveDialog(seen, path);
    const QString text = QStringLiteral("{\"name\": \"Oewerhengel – bank\"}\n");
    // waitFor yields the path the dialog was answered with; the text must be written as UTF-8, so
    // the dash becomes three bytes.
    EXPECT_EQ(
        waitFor(saveFile(nullptr, "Oewerhengel 2025.1.vbrules", text, FileFilter{"Vangbord", {"vbrules"}})),
        path);
    EXPECT_EQ(seen.proposedName, "Oewerhengel 2025.1.vbrules");
    // The filter text is built from the FileFilter's name and its one extension.
    EXPECT_EQ(seen.filters, QStringList{"Vangbord (*.vbrules)"});
    EXPECT_EQ(contentOf(path), "{\"name\": \"Oewerhengel \xe2\x80\x93 bank\"}\n");
}

}  // namespace
}  // namespace vb
