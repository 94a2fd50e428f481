#include "app/services.h"

#include "core/base/textforms.h"
#include "tests/support/shellfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

QMessageBox* openMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

TEST(MessageBoxService, ServerTextIsShownAsPlainTextNeverAsMarkup)
{
    const TMainServices services = TMain_DefaultServices();
    struct Case {
        QString title;
        QString text;
    };
    const QList<Case> cases{
        {u"<b>Titel</b>"_s, u"<b>fett</b> <a href=\"https://example.org\">Link</a> <img src=\"x.png\">"_s},
        // Qt would take a text that merely starts like markup for rich text.
        {u"Hinweis"_s, u"<p>Absatz</p>Rest & mehr"_s},
        {u"Leer"_s, QString()},
    };
    for (const Case& c : cases) {
        QString answer; // read only after the caller has been joined
        std::atomic<bool> answered{false};
        // The service waits for the answer and must not be called on the main thread.
        std::thread caller([&] {
            answer = services.messageBox(c.title, c.text, u"YESNO"_s, QString(), 2);
            answered = true;
        });
        QPointer<QMessageBox> box;
        const bool shown = pumpUntil([&] { return (box = openMessageBox()) != nullptr; });
        if (!shown || !box) {
            ADD_FAILURE() << "no message box for " << c.text.toStdString();
            caller.detach();
            return;
        }
        EXPECT_EQ(box->textFormat(), Qt::PlainText) << c.text.toStdString();
        EXPECT_EQ(box->text(), ZQ_DisplayText(c.text));
        EXPECT_EQ(box->windowTitle(), ZQ_DisplayText(c.title));
        // The second option is the default button; pressing it answers its key.
        ASSERT_NE(box->defaultButton(), nullptr);
        box->defaultButton()->click();
        pumpUntil([&] { return answered.load(); });
        caller.join();
        EXPECT_EQ(answer, u"NO"_s);
        pumpUntil([&] { return box.isNull(); });
    }
}

} // namespace
