/*
 * Tests the boxes laid over a host window: message boxes from ZQBox_Meldung, input and viewer
 * boxes from ZQBox_Eingabe, selection boxes from ZQBox_Auswahl, and the status box. Each question
 * is asked on a worker thread through Question, since asking on the main thread throws. The test
 * thread meanwhile runs drive(), stepping the event loop and the driven clock until a condition
 * holds, so the box is built on the main thread while the worker waits. Keys go to ZQBox_KeyDown
 * and ZQBox_KeyUp first and reach the focused control only if the box does not take them.
 * ZQBox_SetHost ties the boxes to FHost.
 */
#include "ui/widgets/messagebox.h"

#include "protocol/wire.h"
#include "ui/widgets/auswahlbox.h"
#include "ui/widgets/eingabe.h"
#include "ui/widgets/eingabebox.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/shellhooks.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/mainthread.h"
#include "tests/support/builtinstyles.h"
#include "tests/support/drivenclock.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A question asked from a worker thread, as the server's commands are.
class Question {
public:
    // The worker starts at construction and runs ask at once. FThread is the last member, so
    // FMutex and FAnswer exist before the thread can touch them.
    explicit Question(std::function<QString()> ask)
        : FThread([this, ask = std::move(ask)] {
              const QString answer = ask();
              std::lock_guard lock(FMutex);
              // Stored under the lock, because Answer() polls it from the test thread.
              FAnswer = answer;
          })
    {
    }
    // Waits for the worker, so a test must see the box answered before its Question goes out of
    // scope, or the test blocks here.
    ~Question()
    {
        if (FThread.joinable())
            FThread.join();
    }
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;
    // Empty until ask has returned; answers arrive in the background, so tests poll this through
    // drive().
    std::optional<QString> Answer() const
    {
        std::lock_guard lock(FMutex);
        return FAnswer;
    }

private:
    mutable std::mutex FMutex;
    std::optional<QString> FAnswer;
    std::thread FThread;
};

class BoxTest : public StyledShellFixture {
protected:
    void SetUp() override
    {
        StyledShellFixture::SetUp();
        FHost.resize(1024, 700);
        FInput = new QLineEdit(&FHost);
        FInput->setGeometry(20, 20, 200, 30);
        FHost.show();
        FHost.activateWindow();
        // Focus only moves within the active window, and the focus checks need it.
        ASSERT_TRUE(pumpUntil([this] { return FHost.isActiveWindow(); }));
        FInput->setFocus();
        // Boxes are laid over FHost and take its whole rect as their area; the overlay test's
        // frame centre (512, 350) is half of 1024×700.
        ZQBox_SetHost(&FHost, [this] { return FHost.rect(); });
    }
    void TearDown() override
    {
        // Undoes the registration from SetUp before the shell fixture tears down.
        ZQBox_SetHost(nullptr, {});
        StyledShellFixture::TearDown();
    }
    void customiseHooks(ZQShellHooks& hooks) override
    {
        // Only the status text is kept; a test reads it for the message a long list posts.
        hooks.OnSetStatus = [this](const QString& stxt, const QString&, const ZQStatusBanner&) {
            FStatuses.append(stxt);
        };
    }

    // Runs the event loop and the program clock until pred holds: the waiting worker
    // sleeps on the clock in steps of 100 ms.
    bool drive(const std::function<bool()>& pred, int maxMillis = 10000) { return FClock.DriveUntil(pred, maxMillis); }

    // The box in front, or null while none is open.
    CZQBox* openBox() { return ZQBox_GetActive(); }
    // Message boxes lying over the window (the kit's classes share one meta-object, so
    // their type is asked directly).
    qsizetype messageBoxes() const
    {
        qsizetype n = 0;
        // Boxes are direct children of FHost, so nested widgets are not searched.
        for (QWidget* w : FHost.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            n += dynamic_cast<CZQMessageBox*>(w) != nullptr;
        return n;
    }

    // A key as the main window hands it on: the box first, then the focused control.
    void key(int k, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, k, modifiers, text);
            // A key the box takes goes no further; otherwise the focused control gets it, as from
            // the main window.
            const bool consumed = type == QEvent::KeyPress ? ZQBox_KeyDown(&event) : ZQBox_KeyUp(&event);
            if (!consumed && QApplication::focusWidget())
                QApplication::sendEvent(QApplication::focusWidget(), &event);
        }
    }

    DrivenClock FClock;
    QWidget FHost;
    QLineEdit* FInput = nullptr;
    // What the status line was told to show (main thread).
    QStringList FStatuses;
};

TEST_F(BoxTest, YesNoBoxTakesTheFocusAnswersNoAndGivesTheFocusBack)
{
    // Default button 2 with YESNO: the expectations show slots 1 and 3 filled and slot 2 empty,
    // with "Nein" in slot 3 focused.
    Question q([] { return ZQBox_Meldung(u"Frage"_s, u"Wirklich löschen?"_s, u"YESNO"_s, 2, u"?"_s); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    auto* box = dynamic_cast<CZQMessageBox*>(openBox());
    ASSERT_NE(box, nullptr);
    // "Ja" left, "Nein" right, the default "Nein" focused.
    ASSERT_NE(box->SlotButton(1), nullptr);
    EXPECT_EQ(box->SlotButton(2), nullptr);
    ASSERT_NE(box->SlotButton(3), nullptr);
    EXPECT_EQ(box->SlotButton(1)->ZQ_Text().GetText(), u"Ja"_s);
    EXPECT_LT(box->SlotButton(1)->x(), box->SlotButton(3)->x());
    ASSERT_TRUE(drive([box] { return box->SlotButton(3)->hasFocus(); }));
    EXPECT_FALSE(FInput->hasFocus());
    EXPECT_EQ(box->TitelLabel()->ZQ_Text().GetText(), u"Frage"_s);

    // Escape answers nothing here: the box stays.
    key(Qt::Key_Escape);
    // A false drive over 300 ms shows that Escape gave no answer in that time.
    EXPECT_FALSE(drive([&q] { return q.Answer().has_value(); }, 300));
    EXPECT_TRUE(box->BoxIsVisible());
    // Arrows move between the buttons; "n" answers.
    key(Qt::Key_Left);
    EXPECT_TRUE(drive([box] { return box->SlotButton(1)->hasFocus(); }));
    // "n" answers NO although the focus is on "Ja": the letter, not the focused button, decides.
    key(Qt::Key_N, u"n"_s);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
    EXPECT_EQ(*q.Answer(), u"NO"_s);
    EXPECT_EQ(openBox(), nullptr);
    // Once the box is gone, the focus returns to the field that had it before.
    EXPECT_TRUE(drive([this] { return FInput->hasFocus(); }));
}

TEST_F(BoxTest, ReturnPressesTheFocusedButtonAndCustomKeysAnswer)
{
    struct Case {
        QString options;
        int defBtn;
        int key;
        QString text;
        QString answer;
    };
    // Return presses the focused default button: slot 1 gives OK, slot 3 of YESNOCANCEL gives
    // CANCEL. A custom button answers its own key, a SYSTEM box takes Escape as OK, and no options
    // give a plain OK box.
    const Case cases[] = {
        {u"CANCEL"_s, 1, Qt::Key_Return, u"\r"_s, u"OK"_s},
        {u"YESNOCANCEL"_s, 3, Qt::Key_Return, u"\r"_s, u"CANCEL"_s},
        {u"CUSTOM:BTN1=Speichern;BTN3=Verwerfen;"_s, 0, Qt::Key_1, u"1"_s, u"BTN1"_s},
        {u"SYSTEM,OK"_s, 0, Qt::Key_Escape, QString(), u"OK"_s},
        {QString(), 0, Qt::Key_Return, u"\r"_s, u"OK"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.toStdString());
        Question q([&c] { return ZQBox_Meldung(u"T"_s, u"Text"_s, c.options, c.defBtn, QString()); });
        // The key is sent only once the box's first focus has the focus, so Return reaches the
        // default button.
        ASSERT_TRUE(drive(
            [this] { return openBox() != nullptr && openBox()->FirstFocus() && openBox()->FirstFocus()->hasFocus(); }));
        key(c.key, c.text);
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        EXPECT_EQ(*q.Answer(), c.answer);
    }
}

TEST_F(BoxTest, AShownBoxKeepsAStatusThatCanBeCancelled)
{
    struct Case {
        const char* title;
        bool withAction;
        QString statusAfter;
    };
    const Case cases[] = {
        {"a plain status goes", false, QString()},
        {"a running search with its cancel button stays", true, u"Suche läuft"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A status with a cancel action is given an action text and a callable; the plain one has
        // neither.
        ZQMain_SetStatus(u"Suche läuft"_s, c.withAction ? u"Abbrechen"_s : QString(),
                         c.withAction ? std::function<void()>([] {}) : std::function<void()>());
        Question q([] { return ZQBox_Meldung(u"T"_s, u"Text"_s, u"OK"_s, 0, QString()); });
        ASSERT_TRUE(drive([this] { return openBox() != nullptr && openBox()->BoxIsVisible(); }));
        // Runs for 200 ms with nothing to wait for, so the box has time to act on the status.
        drive([] { return false; }, 200);
        EXPECT_EQ(ZQMain_GetStatus().text, c.statusAfter);
        EXPECT_EQ(ZQMain_HasStatusAction(), c.withAction);
        key(Qt::Key_Return, u"\r"_s);
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        // Clears the status, so the next case starts without one.
        ZQMain_SetStatus(QString());
    }
}

TEST_F(BoxTest, CustomCaptionsStandAsTheServerWroteThem)
{
    Question q([] { return ZQBox_Meldung(u"T"_s, u"Text"_s, u"CUSTOM:BTN1=;BTN3=Weiter;"_s, 0, QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    auto* box = dynamic_cast<CZQMessageBox*>(openBox());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->SlotButton(1), nullptr);
    ASSERT_NE(box->SlotButton(3), nullptr);
    // An empty caption is an empty button, never its key.
    EXPECT_EQ(box->SlotButton(1)->ZQ_Text().GetText(), QString());
    EXPECT_EQ(box->SlotButton(3)->ZQ_Text().GetText(), u"Weiter"_s);
    // The empty button still answers its key, BTN1.
    key(Qt::Key_1, u"1"_s);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
    EXPECT_EQ(*q.Answer(), u"BTN1"_s);
}

TEST_F(BoxTest, CountdownShowsTheSecondsLeftAndAnswersTimeout)
{
    Question q([] { return ZQBox_Meldung(u"T"_s, u"Gleich vorbei"_s, u"YESNO,TIM=5"_s, 1, QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    // The box is freed once answered: held weakly.
    const QPointer<CZQBox> box = openBox();
    QStringList seen;
    ASSERT_TRUE(drive([&] {
        // The label is read only while the box shows and the countdown label is not hidden.
        if (box && box->BoxIsVisible() && !box->TimeoutLabel()->isHidden()) {
            const QString text = box->TimeoutLabel()->ZQ_Text().GetText();
            if (seen.isEmpty() || seen.last() != text)
                seen.append(text);
            // One line, never cut short with an ellipsis, however narrow.
            EXPECT_EQ(box->TimeoutLabel()->LayoutFor(20).lines, QStringList{text});
        }
        return q.Answer().has_value();
    }));
    // TIM=5 counted down from "Timeout in 05s" to "Timeout in 01s" and then answered TIMEOUT.
    EXPECT_EQ(*q.Answer(), u"TIMEOUT"_s);
    ASSERT_GE(seen.size(), 5);
    EXPECT_EQ(seen.first(), u"Timeout in 05s"_s);
    EXPECT_TRUE(seen.contains(u"Timeout in 01s"_s));
}

TEST_F(BoxTest, ASecondQuestionWaitsUntilTheFirstBoxIsGone)
{
    Question first([] { return ZQBox_Meldung(u"Erste"_s, u"1"_s, u"OK"_s, 0, QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    CZQBox* one = openBox();
    Question second([] { return ZQBox_Meldung(u"Zweite"_s, u"2"_s, u"OK"_s, 0, QString()); });
    // The second stays invisible while the first is open.
    drive([] { return false; }, 300);
    // The first box stays in front while the second waits.
    EXPECT_EQ(openBox(), one);
    // The second one is made but waits, not yet over the window.
    EXPECT_EQ(messageBoxes(), 2);
    // The event queue's reset releases the open box; the next one shows.
    ZQBox_ReleaseActive();
    ASSERT_TRUE(drive([&first] { return first.Answer().has_value(); }));
    // A released box answers "!RELEASE!" rather than any button's key.
    EXPECT_EQ(*first.Answer(), u"!RELEASE!"_s);
    ASSERT_TRUE(drive([this, one] { return openBox() != nullptr && openBox() != one; }));
    EXPECT_EQ(openBox()->TitelLabel()->ZQ_Text().GetText(), u"Zweite"_s);
    openBox()->SetBoxAntwort(u"OK"_s);
    ASSERT_TRUE(drive([&second] { return second.Answer().has_value(); }));
    EXPECT_EQ(*second.Answer(), u"OK"_s);
    // With both answered, no box remains over the window.
    EXPECT_TRUE(drive([this] { return messageBoxes() == 0; }));
}

TEST_F(BoxTest, FirstAnswerStandsAndTheEndingProgramReleasesOnlyOrdinaryBoxes)
{
    {
        Question q([] { return ZQBox_Meldung(u"T"_s, u"x"_s, u"OK,TIM=1"_s, 0, QString()); });
        ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
        // A pressed button before the countdown's end: the late "TIMEOUT" is dropped.
        openBox()->SetBoxAntwort(u"OK"_s);
        // Comes after OK and is dropped: the first answer stands.
        openBox()->SetBoxAntwort(u"TIMEOUT"_s);
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        EXPECT_EQ(*q.Answer(), u"OK"_s);
    }
    // While FEnding holds, an ordinary box answers "!RELEASE!" without waiting for a button, but a
    // SYSTEM box still waits.
    FEnding.store(true);
    {
        Question q([] { return ZQBox_Meldung(u"T"_s, u"x"_s, u"OK"_s, 0, QString()); });
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        EXPECT_EQ(*q.Answer(), u"!RELEASE!"_s);
    }
    {
        Question q([] { return ZQBox_Meldung(u"T"_s, u"x"_s, u"SYSTEM,OK"_s, 0, QString()); });
        ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
        drive([] { return false; }, 300);
        EXPECT_FALSE(q.Answer().has_value());
        openBox()->SetBoxAntwort(u"OK"_s);
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        EXPECT_EQ(*q.Answer(), u"OK"_s);
    }
    // Set back, so later tests see a running program.
    FEnding.store(false);
}

TEST_F(BoxTest, AnEndedTaskRemovesItsBoxEvenWhileTheHandOffIsTaken)
{
    // The asking task is ended while another thread holds the blocking hand-off (a
    // session reset does exactly this): the box must still leave the screen and the
    // slot, or every later question waits for ever.
    const auto answer = std::make_shared<std::atomic<bool>>(false);
    // Asked from a task, so ZQTask_SetEnde can end the asking thread.
    ZQTaskRef task = ZQTask_NeuerTask(
        u"BoxTest.Ask"_s,
        [answer] {
            ZQBox_Meldung(u"T"_s, u"x"_s, u"OK"_s, 0, QString());
            answer->store(true);
        },
        {}, true, 0);
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    // The worker lets go of the hand-off it showed the box with.
    ASSERT_TRUE(drive([] { return ZQTask_TryTakeSyncBusy(); }));
    // TryTakeSyncBusy above succeeded only after the worker let go of the hand-off; the test now
    // holds it while the task is ended.
    ZQTask_SetEnde(task);
    const bool ended = drive([&task] { return !ZQTask_Aktiv(task); });
    // Released only after the task ended, so the box had to go while the hand-off was held.
    ZQTask_ReleaseSyncBusy();
    ASSERT_TRUE(ended);
    // ZQBox_Meldung returned in the ended task and let it finish.
    EXPECT_TRUE(answer->load());
    ASSERT_TRUE(drive([this] { return openBox() == nullptr && messageBoxes() == 0; }));

    Question next([] { return ZQBox_Meldung(u"Danach"_s, u"y"_s, u"OK"_s, 0, QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    // The next question shows and answers, so the ended box freed the slot.
    openBox()->SetBoxAntwort(u"OK"_s);
    ASSERT_TRUE(drive([&next] { return next.Answer().has_value(); }));
    EXPECT_EQ(*next.Answer(), u"OK"_s);
}

TEST_F(BoxTest, ABoxReleasedBeforeItShowedLeavesTheOpenBoxItsFocus)
{
    Question first([] { return ZQBox_Meldung(u"Erste"_s, u"1"_s, u"YESNO"_s, 1, QString()); });
    ASSERT_TRUE(drive(
        [this] { return openBox() != nullptr && openBox()->FirstFocus() && openBox()->FirstFocus()->hasFocus(); }));
    CZQBox* one = openBox();
    // Kept to compare after the queued second box is removed.
    QWidget* focus = QApplication::focusWidget();
    // The second question is ended by its task before its turn: it never showed.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    ZQTaskRef task = ZQTask_NeuerTask(
        u"BoxTest.Second"_s,
        [done] {
            ZQBox_Meldung(u"Zweite"_s, u"2"_s, u"OK"_s, 0, QString());
            done->store(true);
        },
        {}, true, 0);
    // The second box is made but queued, so two boxes lie over the window.
    ASSERT_TRUE(drive([this] { return messageBoxes() == 2; }));
    ZQTask_SetEnde(task);
    ASSERT_TRUE(drive([done, this] { return done->load() && messageBoxes() == 1; }));
    EXPECT_EQ(openBox(), one);
    // Removing a box that never showed leaves the open box and the focus as they were.
    EXPECT_EQ(QApplication::focusWidget(), focus);
    one->SetBoxAntwort(u"YES"_s);
    ASSERT_TRUE(drive([&first] { return first.Answer().has_value(); }));
    EXPECT_TRUE(drive([this] { return FInput->hasFocus(); }));
}

TEST_F(BoxTest, QuestionsOnTheMainThreadAreAProgrammingError)
{
    try {
        // Called on the test's own thread, which is the main thread, so it must throw before any
        // box is made.
        ZQBox_Meldung(u"T"_s, u"x"_s, u"OK"_s, 0, QString());
        FAIL() << "no error";
    } catch (const EZQException& e) {
        EXPECT_EQ(e.message(), u"ZQBox_Meldung darf nicht im Hauptthread ausgeführt werden!"_s);
    }
}

TEST_F(BoxTest, OverlayDimsTheWindowAndTheFrameShowsTheText)
{
    // A white background makes the dimming measurable.
    FHost.setStyleSheet(u"background: white"_s);
    FHost.setAutoFillBackground(true);
    Question q([] { return ZQBox_Meldung(u"Hinweis"_s, u"Ein Text"_s, u"OK"_s, 0, u"I"_s); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    QApplication::processEvents();
    const QImage shot = FHost.grab().toImage();
    // The window's white, dimmed by the black overlay at 70 % transparency.
    const QColor corner = shot.pixelColor(3, 690);
    // Black at 70 % transparency over white leaves 255 × 0.7 ≈ 178 in each channel.
    EXPECT_NEAR(corner.red(), 178, 6);
    // Red equals blue, so the dim is grey, not tinted.
    EXPECT_EQ(corner.red(), corner.blue());
    // The frame is centred, at most 650 wide.
    const QRect frame = openBox()->Rahmen()->geometry();
    EXPECT_LE(frame.width(), 650);
    EXPECT_NEAR(frame.center().x(), 512, 2);
    EXPECT_NEAR(frame.center().y(), 350, 2);
    openBox()->SetBoxAntwort(u"OK"_s);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
}

TEST_F(BoxTest, InputBoxAnswersTheTypedValueEmptyOrCancel)
{
    struct Case {
        QString start;
        QString typed; // what the field holds before the key
        int key;
        QString answer;
        bool paste = false; // typed comes from the clipboard
    };
    // An empty answer comes back as "<leer>" and Escape as CANCEL. In the pasted case, QChar(1)
    // and QChar(2) are stripped, leaving "ab".
    const Case cases[] = {
        {QString(), u"Müller"_s, Qt::Key_Return, u"Müller"_s},
        {u"Alt"_s, QString(), Qt::Key_Return, u"<leer>"_s},
        {u"Alt"_s, u"Neu"_s, Qt::Key_Escape, u"CANCEL"_s},
        // Characters that frame the wire never reach it.
        {QString(), u"a"_s + QChar(1) + u"b"_s + QChar(2), Qt::Key_Return, u"ab"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Question q([&c] { return ZQBox_Eingabe(u"Name"_s, u"Wie heißen Sie?"_s, QString(), c.start, u"Name"_s); });
        ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
        auto* box = dynamic_cast<CZQEingabeBox*>(openBox());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->Input(), nullptr);
        // Keys only count once the edit field holds the focus.
        ASSERT_TRUE(drive([box] { return box->Input()->Edit()->hasFocus(); }));
        EXPECT_EQ(box->Input()->DisplayText(), c.start);
        if (c.paste) {
            QGuiApplication::clipboard()->setText(c.typed);
            // Ctrl+V goes through key(), so the box decides first whether it takes it.
            key(Qt::Key_V, QString(), Qt::ControlModifier);
        } else {
            box->Input()->Edit()->setText(c.typed);
        }
        key(c.key, c.key == Qt::Key_Return ? u"\r"_s : QString());
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        EXPECT_EQ(*q.Answer(), c.answer);
    }
}

TEST_F(BoxTest, TheViewerShowsItsTextAndCanOnlyBeClosed)
{
    Question q([] { return ZQBox_Eingabe(u"Info"_s, u"<b>Nur lesen</b>"_s, u"HTMLVIEWER"_s, QString(), QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    auto* box = dynamic_cast<CZQEingabeBox*>(openBox());
    ASSERT_NE(box, nullptr);
    // A viewer has no input and no OK button; only Escape closes it.
    EXPECT_EQ(box->Input(), nullptr);
    EXPECT_EQ(box->OkButton(), nullptr);
    ASSERT_NE(box->TextObj(), nullptr);
    EXPECT_EQ(box->TextObj()->ZQ_Text().GetText(), u"<b>Nur lesen</b>"_s);
    key(Qt::Key_Return, u"\r"_s);
    // Return gives no answer within 300 ms.
    EXPECT_FALSE(drive([&q] { return q.Answer().has_value(); }, 300));
    key(Qt::Key_Escape);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
    EXPECT_EQ(*q.Answer(), u"CANCEL"_s);
}

TEST_F(BoxTest, StatusBoxShowsTheStatusAndItsButtonRunsTheAction)
{
    CZQStatusBox status;
    bool cancelled = false;
    // Registers the action that the box's button runs; the box only shows text and caption.
    ZQMain_SetStatus(u"Lade Daten"_s, u"Abbrechen"_s, [&cancelled] { cancelled = true; });
    status.SetStatus(u"Lade Daten"_s, u"Abbrechen"_s);
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(ZQStatusBox_Shown());
    EXPECT_TRUE(status.Indicator()->Animating());
    EXPECT_EQ(status.TitelLabel()->ZQ_Text().GetText(), u"Lade Daten"_s);
    EXPECT_TRUE(status.AbbruchButton()->isVisible());
    EXPECT_FALSE(FInput->hasFocus());
    // The click runs the action given to ZQMain_SetStatus.
    status.AbbruchButton()->OnButtonClick(status.AbbruchButton());
    EXPECT_TRUE(cancelled);
    // Without an action text there is no button.
    status.SetStatus(u"Bitte warten"_s, QString());
    EXPECT_TRUE(status.AbbruchButton()->isHidden());
    status.SetStatus(QString(), QString());
    // Empty text hides the box, stops its indicator and gives the focus back to the field.
    EXPECT_FALSE(status.isVisible());
    EXPECT_FALSE(ZQStatusBox_Shown());
    EXPECT_FALSE(status.Indicator()->Animating());
    EXPECT_TRUE(drive([this] { return FInput->hasFocus(); }));
}

// Two keyed rows and no header, so row 0 is "a".
const QString kFruit = u"a"_s + wire::ListKeySep + u"Apfel"_s + wire::ListEntrySep + u"b"_s + wire::ListKeySep +
                       u"Banane"_s + wire::ListEntrySep;

TEST_F(BoxTest, TheSelectionBoxMarksTheValueFiltersAsTypedAndAnswersTheChosenKey)
{
    Question q([] { return ZQBox_Auswahl(u"Obst"_s, kFruit, u"b"_s, QString(), QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    auto* box = dynamic_cast<CZQAuswahlBox*>(openBox());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(drive([box] { return box->AuswahlListe() && box->AuswahlListe()->SuchFeld(); }));
    CZQAuswahl* auswahl = box->AuswahlListe();
    TListView_Wrapper* list = auswahl->Liste();
    // The given value "b" starts marked.
    EXPECT_EQ(list->KeyOf(list->Markiert()), u"b"_s);
    // The cancel caption carries its key, " (F4)".
    EXPECT_EQ(box->AbbruchButton()->ZQ_Text().GetText(), u"Abbruch (F4)"_s);
    ASSERT_TRUE(drive([auswahl] { return auswahl->SuchFeld()->hasFocus(); }));
    const int height = box->BoxInhalt()->height();

    auswahl->SuchFeld()->setText(u"ap"_s);
    Q_EMIT auswahl->SuchFeld()->textEdited(u"ap"_s);
    ASSERT_TRUE(drive([list] { return list->Filter()->rowCount() == 1; }));
    // Filtering does not make the box jump.
    drive([] { return false; }, 200);
    // Filtering kept the box content's height: the box did not resize.
    EXPECT_EQ(box->BoxInhalt()->height(), height);
    // The first Return from the search field moves into the list, marking the one row, "a",
    // without answering.
    key(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->KeyOf(list->Markiert()), u"a"_s);
    EXPECT_FALSE(q.Answer().has_value());
    // The second Return, now in the list, chooses "a" and answers its key.
    key(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
    EXPECT_EQ(*q.Answer(), u"a"_s);
}

TEST_F(BoxTest, TheSelectionBoxCancelsWithItsCaptionAndAnswersNoValue)
{
    struct Case {
        const char* name;
        QString titel;
        QString liste;
        QString spezial;
        int key;
        QString answer;
        QString shownTitle;
        QString cancelCaption;
    };
    // The second case has no title, so a default prompt is shown, and CANCEL_TEXT replaces
    // "Abbruch" before " (F4)". In the third, an empty-keyed query header row leads the list, and
    // choosing it answers AuswahlNoValueKey.
    const Case cases[] = {
        {"Escape", u"Obst"_s, kFruit, QString(), Qt::Key_Escape, u"CANCEL"_s, u"Obst"_s, u"Abbruch (F4)"_s},
        {"F4 with its own caption and no title", QString(), kFruit, u"CANCEL_TEXT=Zurück"_s, Qt::Key_F4, u"CANCEL"_s,
         u"Bitte wählen Sie eine der folgenden Optionen aus:"_s, u"Zurück (F4)"_s},
        {"the query header's row", u"Obst"_s, wire::ListKeySep + u"Keine Angabe"_s + wire::ListEntrySep + kFruit,
         QString(), Qt::Key_Return, AuswahlNoValueKey, u"Obst"_s, u"Abbruch (F4)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No value is given, so nothing starts marked.
        Question q([&c] { return ZQBox_Auswahl(c.titel, c.liste, QString(), QString(), c.spezial); });
        ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
        auto* box = dynamic_cast<CZQAuswahlBox*>(openBox());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->TitelLabel()->ZQ_Text().GetText(), c.shownTitle);
        EXPECT_EQ(box->AbbruchButton()->ZQ_Text().GetText(), c.cancelCaption);
        ASSERT_TRUE(drive([box] { return box->AuswahlListe() && box->AuswahlListe()->SuchFeld()->hasFocus(); }));
        if (c.key == Qt::Key_Return) {
            // Into the list: the first row, "no value", is marked; Return chooses it.
            key(Qt::Key_Down);
            key(Qt::Key_Return, u"\r"_s);
        } else {
            key(c.key);
        }
        ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
        EXPECT_EQ(*q.Answer(), c.answer);
    }
}

TEST_F(BoxTest, TheSelectionBoxStartsWithItsSearchAlsoWhenItMarksAValue)
{
    // Both a value "b" and a search "ap" are given; the search field keeps "ap".
    Question q([] { return ZQBox_Auswahl(u"Obst"_s, kFruit, u"b"_s, u"ap"_s, QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    auto* box = dynamic_cast<CZQAuswahlBox*>(openBox());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(drive([box] { return box->AuswahlListe() && box->AuswahlListe()->SuchFeld()->hasFocus(); }));
    EXPECT_EQ(box->AuswahlListe()->ZQ_Suche_Text(), u"ap"_s);
    key(Qt::Key_Escape);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
}

TEST_F(BoxTest, ALongSelectionListAnnouncesThatItIsBeingBuilt)
{
    QString liste;
    // 600 entries without keys.
    for (int i = 0; i < 600; ++i)
        liste += QString::number(i) + wire::ListEntrySep;
    Question q([&liste] { return ZQBox_Auswahl(u"Lang"_s, liste, QString(), QString(), QString()); });
    ASSERT_TRUE(drive([this] { return openBox() != nullptr; }));
    auto* box = dynamic_cast<CZQAuswahlBox*>(openBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Eintraege(), 600);
    // A list this long sets the shared showStatus flag and posts "Auswahlliste wird geladen..." to
    // the status line.
    EXPECT_TRUE(box->Shared()->showStatus.load());
    EXPECT_TRUE(FStatuses.contains(u"Auswahlliste wird geladen..."_s)) << FStatuses.join(u'|').toStdString();
    // Escape ends the box so the Question's worker can return before it is joined.
    key(Qt::Key_Escape);
    ASSERT_TRUE(drive([&q] { return q.Answer().has_value(); }));
}

} // namespace
