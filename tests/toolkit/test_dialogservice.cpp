// The real dialog service on screen: where its dialogs open and where the
// keyboard goes when they close.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "toolkit/form.h"
#include "toolkit/mdiframe.h"
#include "toolkit/qtdialogservice.h"

namespace {

// Closes the modal dialog that opens next, as a person pressing Enter would.
void closeNextModal(QWidget** shown = nullptr)
{
    QTimer::singleShot(50, [shown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (shown)
            *shown = dialog->parentWidget();
        dialog->accept();
    });
}

struct MainWindow : QWidget {
    MainWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new toolkit::MdiFrame(this));
        resize(640, 430);
    }
};

TEST(DialogService, MessagesInARowGiveTheKeyboardBackToTheMainWindow)
{
    MainWindow main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    toolkit::QtDialogService service;

    // The second box opens at once after the first, before the window system
    // has given the keyboard back: it must still open over the main window
    // and hand the keyboard back to it.
    closeNextModal();
    service.messageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR", platform::MsgIcon::Stop);
    QWidget* secondParent = nullptr;
    closeNextModal(&secondParent);
    EXPECT_EQ(service.inputBox("InputBox", "Satz_Länge:", ""), "");
    EXPECT_EQ(secondParent, &main);
    closeNextModal();
    service.messageBox("Letzter Satz!", "ERROR", platform::MsgIcon::Stop);

    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 2000));
}

TEST(DialogService, AWindowBesideTheMainWindowGetsTheKeyboardBackAfterItsQuestions)
{
    MainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    toolkit::Form lengthWindow(&main);  // non-modal, as the record-length window
    lengthWindow.show();
    lengthWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &lengthWindow; }));
    toolkit::QtDialogService service;

    closeNextModal();
    service.inputBox("Data_File", "Satzlänge:", "");
    QWidget* errorParent = nullptr;
    closeNextModal(&errorParent);
    service.messageBox("Kleinere Satzlg. verboten!", "Error", platform::MsgIcon::Stop);

    EXPECT_EQ(errorParent, &lengthWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &lengthWindow; }, 2000));
}

TEST(DialogService, AShortMessageGivesABoxWideEnoughForItsCaption)
{
    MainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    toolkit::QtDialogService service;
    int width = 0;
    int captionWidth = 0;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        box->accept();
    });
    service.messageBox("Letzter Satz!", "ERROR", platform::MsgIcon::Stop);
    // The caption beside a title bar's icon and three buttons of about 30 pixels.
    EXPECT_GE(width, captionWidth + 4 * 30);
}

} // namespace
