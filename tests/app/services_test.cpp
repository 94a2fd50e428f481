/*
 * Checks that the default message-box service shows a server's title and text as plain text, not
 * markup. The fixture loads the standard style and gives the box layer a shown 800x600 host whose
 * rect it reports; teardown undoes both in reverse order. Each case calls the service from a
 * worker thread while the main thread pumps events until a box is active, compares its labels with
 * the display form of the input, then clicks the default button and checks the answer.
 */
#include "app/services.h"

#include "core/base/textforms.h"
#include "core/diagnostics/knownfolders.h"
#include "tests/support/shellfixture.h"
#include "ui/model/style.h"
#include "ui/widgets/messagebox.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class MessageBoxServiceTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        knownfolders::setResourcesFolder(QString());
        ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
        FHost.resize(800, 600);
        FHost.show();
        // The lambda captures this, so TearDown clears the host before FHost is destroyed.
        ZQBox_SetHost(&FHost, [this] { return FHost.rect(); });
    }
    void TearDown() override
    {
        ZQBox_SetHost(nullptr, {});
        Style_Freigeben();
        ShellFixture::TearDown();
    }
    QWidget FHost;
};

TEST_F(MessageBoxServiceTest, ServerTextIsShownAsPlainTextNeverAsMarkup)
{
    const TMainServices services = TMain_DefaultServices();
    struct Case {
        QString title;
        QString text;
    };
    const QList<Case> cases{
        {u"<b>Titel</b>"_s, u"<b>fett</b> <a href=\"https://example.org\">Link</a> <img src=\"x.png\">"_s},
        {u"Hinweis"_s, u"<p>Absatz</p>Rest & mehr"_s},
        {u"Leer"_s, QString()},
    };
    for (const Case& c : cases) {
        QString answer; // read only after the caller has been joined
        std::atomic<bool> answered{false};
        // The service waits for the answer and must not be called on the main thread.
        std::thread caller([&] {
            answer = services.boxes->Meldung(
                {.titel = c.title, .text = c.text, .buttons = u"YESNO"_s, .bild = QString(), .standard = 2});
            answered = true;
        });
        CZQMessageBox* box = nullptr;
        const bool shown = pumpUntil([&] {
            box = dynamic_cast<CZQMessageBox*>(ZQBox_GetActive());
            return box != nullptr;
        });
        if (!shown) {
            ADD_FAILURE() << "no message box for " << c.text.toStdString();
            // The worker still waits for an answer that will never come, so joining would hang;
            // returning skips the remaining cases.
            caller.detach();
            return;
        }
        // The controls draw plain text: the markup stays as it is.
        EXPECT_EQ(box->MessageObj()->ZQ_Text().GetText(), ZQ_DisplayText(c.text));
        EXPECT_EQ(box->TitelLabel()->ZQ_Text().GetText(), ZQ_DisplayText(c.title));
        // The second option is the default button; pressing it answers its key.
        CZQButton* def = box->SlotButton(box->Options().DefBtn);
        ASSERT_NE(def, nullptr);
        def->OnButtonClick(def);
        // The main thread keeps pumping events until the worker has its answer, and only then
        // joins, after which reading answer is ordered by the join.
        pumpUntil([&] { return answered.load(); });
        caller.join();
        EXPECT_EQ(answer, u"NO"_s);
    }
}

} // namespace
