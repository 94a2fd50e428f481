/*
 * Drives the main window TMain through GoogleTest. Each test builds a TMain from a TMainServices
 * bundle. Its database factory hands out FakeDatenbank objects over one shared in-memory row
 * table, and its message boxes record every message instead of asking a user. A test shows the
 * window and pumps the event loop until the start queue is over (Main_Init false and StartPhase
 * off), then checks what that left: connect counts, rows, caption, start screen, bottom line,
 * status box, banner and debug panel. Derived fixtures add a private data folder and deployment
 * file, a real file control and encrypted database, a demo server for a full login, or a peer that
 * never finishes its handshake. Process-wide settings the tests change are reset in TearDown,
 * after the window is destroyed.
 */
#include "app/mainwindow.h"
#include "tests/support/fakeboxes.h"

#include "app/startscreen.h"
#include "core/base/appinfo.h"
#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/language.h"
#include "core/files/processlock.h"
#include "core/startup/workfolder.h"
#include "core/storage/datenbank_sqlcipher.h"
#include "core/storage/deployment.h"
#include "core/tasks/shell.h"
#include "core/threading/clock.h"
#include "core/threading/mainthread.h"
#include "protocol/wire.h"
#include "tests/support/demoserverprocess.h"
#include "tests/support/shellfixture.h"
#include "tests/support/stallingpeer.h"
#include "ui/widgets/debugpanel.h"
#include "ui/widgets/text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A key/value store in memory that can be told to fail.
class FakeDatenbank : public IZQDatenbank {
public:
    // Held through shared_ptr by the fixture and by every FakeDatenbank the factory creates. Rows
    // the window's database writes, and its connect count, stay readable by the test after the
    // fact.
    struct Shared {
        QHash<QString, QString> rows;
        // failConnect makes every Connect fail, and failWrite makes every WriteKey fail. Each sets
        // a German LastFehler text.
        bool failConnect = false;
        bool failWrite = false;
        // Counts every Connect call, failed ones included, because the increment comes before the
        // failure check.
        int connects = 0;
        // Connects that succeed before every further one fails; -1 for no limit.
        int failConnectAfter = -1;
    };

    // Shares the state with the fixture; the key, value and error text below stay private to this
    // instance.
    explicit FakeDatenbank(std::shared_ptr<Shared> shared) : FShared(std::move(shared)) {}

    bool Connect() override
    {
        ++FShared->connects;
        // The limit counts connects over the shared state, not per instance. With failConnectAfter
        // = 1, the first call makes connects 1 and succeeds (1 > 1 is false). The second makes it
        // 2 and fails.
        if (FShared->failConnect || (FShared->failConnectAfter >= 0 && FShared->connects > FShared->failConnectAfter)) {
            FLastFehler = u"Datei beschädigt"_s;
            return false;
        }
        return true;
    }
    // Only selects the row. ReadKey and WriteKey act on it, so the order is SetKey, then ReadKey
    // and AktDatensatz, or SetKey, then SetAktDatensatz and WriteKey.
    void SetKey(const QString& key) override { FKey = key; }
    bool ReadKey() override
    {
        // A missing key gives an empty value and false, since QHash::value returns a
        // default-constructed QString.
        FValue = FShared->rows.value(FKey);
        return FShared->rows.contains(FKey);
    }
    bool WriteKey() override
    {
        if (FShared->failWrite) {
            FLastFehler = u"schreibgeschützt"_s;
            return false;
        }
        // insert replaces any existing row with the same key.
        FShared->rows.insert(FKey, FValue);
        return true;
    }
    // Returns whichever value was read or set last.
    QString AktDatensatz() const override { return FValue; }
    void SetAktDatensatz(const QString& value) override { FValue = value; }
    QString LastFehler() const override { return FLastFehler; }

private:
    std::shared_ptr<Shared> FShared;
    QString FKey;
    QString FValue;
    QString FLastFehler;
};

// Fixture shared by every test in this file: it builds the window with recorded message boxes and
// resets the process-wide settings afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    // One recorded message box: its title, its text and the button list it was asked to show.
    struct Message {
        QString title;
        QString text;
        QString options;
    };

    void SetUp() override
    {
        // Crash reports are sent into this temporary folder, so the database failure test can
        // count them there.
        ASSERT_TRUE(FErrorDir.isValid());
        knownfolders::setErrorFolder(FErrorDir.path() + u'/');
        // A fresh Shared per test, so rows and connect counts do not carry over from an earlier
        // test.
        FDb = std::make_shared<FakeDatenbank::Shared>();
    }

    void TearDown() override
    {
        // The window goes first, then the process-wide values the tests touch are reset. These are
        // the error folder, the environment, the device ID, and the status, which is set to "*",
        // the same value a test below uses for a record without text.
        FWindow.reset();
        knownfolders::setErrorFolder(QString());
        shellvalues::ClearUmgebung(true);
        shellvalues::SetDeviceID(QString());
        ZQMain_SetStatus(u"*"_s);
    }

    // The factory ignores its name and table arguments. It captures the shared_ptr by value, so
    // each database it makes keeps the Shared alive.
    TMainServices services()
    {
        TMainServices s;
        s.createDatenbank = [db = FDb](const QString&, const QString&) { return std::make_unique<FakeDatenbank>(db); };
        auto boxes = std::make_shared<FakeBoxes>();
        // Captures this, so the boxes must not outlive the fixture. TearDown destroys the window
        // first for that reason.
        boxes->onMeldung = [this](const ZQMeldungRequest& r) {
            // The lock lets messages() copy the list while a message may be recorded on another
            // thread. The concurrent session-end test calls in from several threads.
            QMutexLocker lock(&FMutex);
            FMessages.append({r.titel, r.text, r.buttons});
            // Every box answers "OK", whatever buttons it offers.
            return u"OK"_s;
        };
        s.boxes = boxes;
        return s;
    }

    // Only constructs the window. Nothing of the start queue runs until it is shown.
    void create(const QStringList& arguments = {}) { FWindow = std::make_unique<TMain>(arguments, services()); }

    // Shows the window and waits until the start queue ran.
    void startUp()
    {
        create();
        FWindow->show();
        FWindow->activateWindow();
        // A failing ASSERT here leaves only this helper; the calling test goes on, so tests that
        // need the start follow it with their own checks.
        ASSERT_TRUE(pumpUntil([&] { return !FWindow->Main_Init() && !shellvalues::StartPhase(); }));
    }

    QList<Message> messages()
    {
        // Returns a copy made under the lock, so callers can iterate without holding FMutex.
        QMutexLocker lock(&FMutex);
        return FMessages;
    }

    // Removed with the fixture, together with any crash reports written into it.
    QTemporaryDir FErrorDir;
    std::shared_ptr<FakeDatenbank::Shared> FDb;
    std::unique_ptr<TMain> FWindow;
    QMutex FMutex;
    // Guarded by FMutex; read it only through messages().
    QList<Message> FMessages;
};

TEST_F(MainWindowTest, CreationShowsTheStartScreenWithTheStartingText)
{
    // German texts are loaded so the expected strings below match.
    ZQSprache_Laden(u"de"_s);
    create();
    EXPECT_EQ(FWindow->windowTitle(), u"pelmora | "_s);
    EXPECT_EQ(FWindow->size(), QSize(1024, 768));
    ASSERT_NE(FWindow->StartScreen(), nullptr);
    EXPECT_FALSE(FWindow->StartScreen()->isHidden());
    EXPECT_TRUE(FWindow->StartScreen()->IStart()->isHidden());
    EXPECT_FALSE(FWindow->StartScreen()->IStart_pelmora()->isHidden());
    // Before show, the start screen is up with its starting text; the picture part is visible and
    // the plain start part hidden.
    EXPECT_EQ(FWindow->StartScreen()->statusText(), u"Starte App..."_s);
    // White, the picture at the very top, 133 high, the status text below it in the
    // program's green.
    RStart* start = FWindow->StartScreen();
    const QImage image = start->grab().toImage();
    // The picture spans the full width at the top and is 133 high. The status label starts 15
    // below it, at y = 148.
    EXPECT_EQ(start->IStart_pelmora()->geometry(), QRect(0, 0, start->width(), 133));
    // Sampled 3 pixels in from the bottom-left corner, below the picture and the status text.
    EXPECT_EQ(QColor(image.pixel(3, image.height() - 3)), QColor(Qt::white));
    const auto* status = start->findChild<QLabel*>(u"TStart_Status"_s);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->y(), 133 + 15);
    // The green is RGB (20, 120, 110).
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0x14, 0x78, 0x6E));
    // Main_Init stays true until the start queue has run, which needs the window shown. No stop
    // has been asked for yet either.
    EXPECT_TRUE(FWindow->Main_Init());
    EXPECT_FALSE(ZQMain_Beenden());
}

struct ArgumentsCase {
    QStringList arguments;
    bool pushService;
};

// Parameterised over the argument table below; each case gives the arguments and whether
// push-service mode must follow.
class MainWindowArgumentsTest : public MainWindowTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(MainWindowArgumentsTest, OnlyTheSingleExactArgumentSelectsTheNotificationService)
{
    create(GetParam().arguments);
    // The mode is read straight after construction, so the constructor decides it from the
    // arguments alone.
    EXPECT_EQ(shellvalues::PushServiceMode(), GetParam().pushService);
    EXPECT_EQ(FWindow->windowTitle(),
              GetParam().pushService ? u"pelmora | Benachrichtigungsdienst"_s : u"pelmora | "_s);
}

// Only a single, exactly spelled "-StartAsPushService" turns the mode on. The lowercase spelling
// fails because the match is case-sensitive, and the argument with anything before or after it
// fails too. The caption gains the service's name only in that one case.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowArgumentsTest,
                         ::testing::Values(ArgumentsCase{{}, false}, ArgumentsCase{{u"-StartAsPushService"_s}, true},
                                           ArgumentsCase{{u"-startaspushservice"_s}, false},
                                           ArgumentsCase{{u"x"_s, u"-StartAsPushService"_s}, false},
                                           ArgumentsCase{{u"-StartAsPushService"_s, u"x"_s}, false}));

TEST_F(MainWindowTest, FirstActivationRunsTheStartQueueOnce)
{
    startUp();
    // The start queue connected the database exactly once.
    EXPECT_EQ(FDb->connects, 1);
    EXPECT_NE(FWindow->Datenbank(), nullptr);
    // The write test left a number 0..999.
    bool ok = false;
    // The value is stored as text; toInt with ok proves it is a number before the range check.
    const int value = FDb->rows.value(u"ZQ_TEST"_s).toInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 999);
    // The queue ran to its end: the welcome, then the login, which ends the session here
    // (no session client); its reset leaves the program's name alone in the caption.
    EXPECT_TRUE(pumpUntil([&] { return FWindow->windowTitle() == u"pelmora"_s; }))
        << qPrintable(FWindow->windowTitle());
    ASSERT_NE(FWindow->BottomInfo(), nullptr);

    // Another activation only brings the right thing to the front.
    QEvent activate(QEvent::WindowActivate);
    // A second WindowActivate is sent directly; pumpFor(50) gives anything it queued time to run.
    // The connect count staying at 1 shows the start queue did not run again.
    QApplication::sendEvent(FWindow.get(), &activate);
    pumpFor(50);
    EXPECT_EQ(FDb->connects, 1);
}

TEST_F(MainWindowTest, ZoomKeysStepTheActiveWindowWhereverTheFocusIs)
{
    startUp();
    ASSERT_TRUE(pumpUntil([&] { return FWindow->windowTitle() == u"pelmora"_s; }));
    CZQObjCtrl* ctrl = FWindow->ObjCtrl();
    ASSERT_NE(ctrl, nullptr);
    // Each command returns "OK" on success. They create a window W with the option ZOOM=J, a
    // button b with the caption "Los", show W and focus b.
    ASSERT_EQ(ctrl->TCPFunctions(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"W"_s, u"ZOOM=J;"_s}), u"OK"_s);
    ASSERT_EQ(ctrl->TCPFunctions(u"OBJEKT_ERSTELLEN"_s, {u"W"_s, u"BUTTON"_s, u"b"_s, QString(), u"Los"_s, u"TAB"_s}),
              u"OK"_s);
    ASSERT_EQ(ctrl->TCPFunctions(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    ZQ_Fenster* window = ctrl->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ctrl->TCPFunctions(u"OBJEKT_SET_FOKUS"_s, {u"W"_s, u"b"_s}), u"OK"_s);
    // Falls back to the main window if the platform gave no widget focus, so the keys still reach
    // the program.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow.get();

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double scale;
    };
    // Scales carry over from step to step: 1.00 → 1.05 → 1.10 → 1.05 → 1.10 → 1.00 → 1.00 → 1.00.
    // Ctrl and Shift both zoom, Shift by 0.10 and Ctrl by 0.05. Keypad minus counts, and Ctrl+0
    // resets to 1.00.
    const Step steps[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 1.05},
        {Qt::Key_Up, Qt::ShiftModifier, 1.10},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 1.05},
        {Qt::Key_Plus, Qt::ShiftModifier, 1.10},
        {Qt::Key_0, Qt::ControlModifier, 1.00},
        // A content that fits is not made smaller.
        {Qt::Key_Down, Qt::ControlModifier, 1.00},
        // A plain arrow key stays the control's.
        {Qt::Key_Up, Qt::NoModifier, 1.00},
    };
    for (const Step& step : steps) {
        QKeyEvent press(QEvent::KeyPress, step.key, step.modifiers);
        QApplication::sendEvent(target, &press);
        // Compared with a tolerance because the scale is a floating-point value built up by
        // repeated steps. The key code is printed on failure.
        EXPECT_NEAR(window->ZoomScale(), step.scale, 1e-9) << step.key;
    }
}

TEST_F(MainWindowTest, DebugPanelOpensByKeyAndShowsWhileDebugModeRuns)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Must come before startUp, so the debug folder the log goes into exists under this temporary
    // folder.
    knownfolders::setWorkFolder(work.path());
    QDir().mkpath(knownfolders::debugFolder());
    startUp();
    ASSERT_TRUE(pumpUntil([&] { return FWindow->windowTitle() == u"pelmora"_s; }));
    CZQDebugPanel* panel = FWindow->DebugPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(FWindow->Debug(), nullptr);
    // Sends key presses to the main window itself, not to a focused child.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(FWindow.get(), &press);
    };

    // Opened, but debug mode is off: nothing shows yet.
    key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+D opens the panel, but with debug mode off its size stays 0 and it remains
    // hidden.
    EXPECT_EQ(FWindow->DebugZustand().FDebugAnzeigeSize, 0);
    EXPECT_FALSE(panel->isVisibleTo(FWindow.get()));

    FWindow->Debug()->Debug_Start(u"panel.zqlog"_s);
    // The panel appears only after debug mode starts, and asynchronously, hence the pump.
    ASSERT_TRUE(pumpUntil([&] { return panel->isVisibleTo(FWindow.get()); }));
    // At its smallest the panel is only header and footer high. The client area begins right below
    // it, and the memo and options button stay hidden.
    EXPECT_EQ(panel->height(), panel->KopfFussHoehe());
    EXPECT_EQ(FWindow->ClientRect().top(), panel->height());
    EXPECT_FALSE(panel->Memo()->isVisibleTo(FWindow.get()));
    EXPECT_FALSE(panel->OptionsButton()->isVisibleTo(FWindow.get()));

    for (int i = 0; i < 6; ++i)
        panel->MoreButton()->click();
    // Six clicks, but the size stops at 5: clicks one to five raise it and the sixth changes
    // nothing. At 5 the panel takes half the window's height.
    EXPECT_EQ(FWindow->DebugZustand().FDebugAnzeigeSize, 5);
    EXPECT_EQ(panel->height(), FWindow->height() / 2);
    EXPECT_EQ(FWindow->ClientRect().top(), panel->height());
    EXPECT_TRUE(panel->Memo()->isVisibleTo(FWindow.get()));
    // The start line reaches the memo asynchronously.
    ASSERT_TRUE(pumpUntil([&] { return panel->Memo()->toPlainText().contains(u"Debug wurde gestartet"_s); }));

    // The options list: the categories with their marks, both ways.
    panel->OptionsButton()->click();
    // In options mode the button reads "Fertig" and the list replaces the memo; reset and more are
    // hidden.
    EXPECT_EQ(panel->OptionsButton()->text(), u"Fertig"_s);
    EXPECT_TRUE(panel->Options()->isVisibleTo(FWindow.get()));
    EXPECT_FALSE(panel->Memo()->isVisibleTo(FWindow.get()));
    EXPECT_FALSE(panel->ResetButton()->isVisibleTo(FWindow.get()));
    EXPECT_FALSE(panel->MoreButton()->isVisibleTo(FWindow.get()));
    QListWidgetItem* tcp = nullptr;
    // When several items start with "TCP: ", the last match wins.
    for (int i = 0; i < panel->Options()->count(); ++i)
        if (panel->Options()->item(i)->text().startsWith(u"TCP: "_s))
            tcp = panel->Options()->item(i);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->checkState(), Qt::Unchecked);
    // The binding goes both ways: checking the item sets the option, and setting the option in
    // code unchecks the item.
    tcp->setCheckState(Qt::Checked);
    EXPECT_TRUE(FWindow->Debug()->Option_Get(u"TCP"_s));
    FWindow->Debug()->Option_Set(u"TCP"_s, false);
    EXPECT_EQ(tcp->checkState(), Qt::Unchecked);
    panel->OptionsButton()->click();
    EXPECT_EQ(panel->OptionsButton()->text(), u"Optionen"_s);
    // Leaving options mode keeps the size at 5 and brings the memo back.
    EXPECT_EQ(FWindow->DebugZustand().FDebugAnzeigeSize, 5);
    EXPECT_TRUE(panel->Memo()->isVisibleTo(FWindow.get()));

    panel->ResetButton()->click();
    EXPECT_TRUE(panel->Memo()->toPlainText().isEmpty());
    // After a reset, 300 lines are written. The memo keeps at most 251 blocks, so the earliest
    // lines are dropped once the last has arrived.
    for (int i = 0; i < 300; ++i)
        ZQDebug_Write(QString(), u"Test"_s, u"Zeile "_s + QString::number(i), true);
    ASSERT_TRUE(pumpUntil([&] { return panel->Memo()->toPlainText().contains(u"Zeile 299"_s); }));
    EXPECT_LE(panel->Memo()->document()->blockCount(), 251);
    EXPECT_FALSE(panel->Memo()->toPlainText().contains(u"Zeile 0\n"_s));

    FWindow->Debug()->Debug_Ende();
    // Ending debug mode hides the panel, and the client area returns to the top of the window.
    ASSERT_TRUE(pumpUntil([&] { return !panel->isVisibleTo(FWindow.get()); }));
    EXPECT_EQ(FWindow->ClientRect().top(), 0);
    knownfolders::setWorkFolder(QString());
}

TEST_F(MainWindowTest, StartQueueRunsWhenTheWindowIsNeverActivated)
{
    // Autostart, or a window manager that does not focus new windows: no activation ever
    // reaches the window.
    class SwallowActivation : public QObject {
    protected:
        // Swallows WindowActivate by returning true for it; every other event passes on.
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowActivate; }
    } filter;
    create();
    FWindow->installEventFilter(&filter);
    FWindow->show();
    // The start queue still runs and connects once, so showing the window alone is enough to start
    // it.
    ASSERT_TRUE(pumpUntil([&] { return !FWindow->Main_Init() && !shellvalues::StartPhase(); }));
    EXPECT_EQ(FDb->connects, 1);
    EXPECT_NE(FWindow->Datenbank(), nullptr);
}

TEST_F(MainWindowTest, DeviceIdComesFromTheDatabaseWithoutBlanks)
{
    // The stored ID has spaces on both sides; the start keeps it trimmed.
    FDb->rows.insert(u"DEVICE_ID"_s, u"  A1B2C3  "_s);
    startUp();
    EXPECT_EQ(shellvalues::DeviceID(), u"A1B2C3"_s);
}

TEST_F(MainWindowTest, StatusWithActionOnTheStartScreenRunsTheActionAtOnce)
{
    // The window is created but not shown, so the start screen still holds the status.
    create();
    int runs = 0;
    ZQMain_SetStatus(u"Warte"_s, u"Abbruch"_s, [&] { ++runs; });
    // On the start screen the action runs at once and exactly once. No action is left pending and
    // the status text is left empty.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ZQMain_HasStatusAction());
    EXPECT_TRUE(ZQMain_GetStatus().text.isEmpty());
}

TEST_F(MainWindowTest, BottomLineShowsTestEnvironmentFirstAndTheClientColour)
{
    startUp();
    // A test environment alone fills the bottom line with "RGB:220 020 020".
    ZQMain_SetTestUmgebung(u"QS-System"_s);
    ASSERT_TRUE(pumpUntil([&] { return FWindow->BottomInfo()->ZQ_Frame().GetFuellFarbe() == u"RGB:220 020 020"_s; }));
    ZQMain_SetTestMandant(u"Mandant 7"_s);
    ZQMain_SetUmgebungsinfo(u"Build 12"_s);
    // Adding a client changes the fill to "RGB:220 020 060". The fill is applied asynchronously,
    // hence the pumps.
    ASSERT_TRUE(pumpUntil([&] { return FWindow->BottomInfo()->ZQ_Frame().GetFuellFarbe() == u"RGB:220 020 060"_s; }));
    const QString text = FWindow->BottomInfo()->ZQ_Text().GetText();
    // Order of the lines: environment, client, environment info, then the version line, separated
    // by "\r\n".
    EXPECT_TRUE(text.startsWith(u"Testumgebung: QS-System\r\nMandant 7\r\nBuild 12\r\npelmora 1.6.1.18555(64Bit) ("_s))
        << text.toStdString();
    // Painted in the test colour, three lines and the client line high.
    const QImage image = FWindow->BottomInfo()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(220, 20, 60));
    // Four line spacings cover the three added lines plus the version line.
    EXPECT_GE(FWindow->BottomInfo()->height(), 4 * QFontMetrics(FWindow->BottomInfo()->TextFont()).lineSpacing());
}

TEST_F(MainWindowTest, PlainBottomLineHasNoFill)
{
    startUp();
    // No colour of its own: the "Navi" style's grey with white bold text.
    EXPECT_TRUE(FWindow->BottomInfo()->ZQ_Frame().GetFuellFarbe().isEmpty());
    EXPECT_TRUE(FWindow->BottomInfo()->ZQ_Text().GetText().startsWith(u"pelmora 1.6.1.18555(64Bit) ("_s));
    const QImage image = FWindow->BottomInfo()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(100, 100, 100));
    EXPECT_TRUE(FWindow->BottomInfo()->TextFont().bold());
    EXPECT_EQ(FWindow->BottomInfo()->TextColour(), QColor(255, 255, 255));
}

// One case for each database step that can fail, with the text its report must contain.
struct DbFailureCase {
    bool failConnect;
    QString message;
};

class MainWindowDbFailureTest : public MainWindowTest, public ::testing::WithParamInterface<DbFailureCase> {};

TEST_P(MainWindowDbFailureTest, DatabaseFailureEndsTheProgramWithTheReport)
{
    FDb->failConnect = GetParam().failConnect;
    // Exactly one failure is set per case. A failed connect reports "(1)", and a failed write test
    // reports "(2)".
    FDb->failWrite = !GetParam().failConnect;
    create();
    FWindow->show();
    FWindow->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return !messages().isEmpty(); }));
    // The start phase is already over when the message shows.
    EXPECT_FALSE(shellvalues::StartPhase());
    EXPECT_EQ(FWindow->Datenbank(), nullptr);
    const Message m = messages().first();
    // No test environment: the generic title, and the critical part names the technical cause.
    EXPECT_EQ(m.title, ZQSprache_GetText(u"ERROR_SYSTEM"_s));
    EXPECT_EQ(m.options, u"SYSTEM,OK"_s);
    EXPECT_TRUE(m.text.contains(GetParam().message)) << m.text.toStdString();
    // The report names where the failure happened: the delayed start run from window activation.
    EXPECT_TRUE(m.text.contains(u"*QT*TMain.Main_Activate|DelayedStart"_s));
    EXPECT_TRUE(ZQMain_Beenden());
    // After the message the welcome step stops the program: no restart after a start error.
    ASSERT_TRUE(pumpUntil([&] { return !FWindow->isVisible(); }));
    EXPECT_FALSE(FWindow->SessionRestart());
    const QStringList reports = QDir(FErrorDir.path()).entryList({u"appcrash_*.txt"_s}, QDir::Files);
    // Exactly one crash report lands in the folder set in SetUp.
    EXPECT_EQ(reports.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, MainWindowDbFailureTest,
                         ::testing::Values(DbFailureCase{true, u"Fehler bei der Datenbankinitialisierung!(1)"_s},
                                           DbFailureCase{false, u"Fehler bei der Datenbankinitialisierung!(2)"_s}));

// The real start-up maintenance in a private environment.
class MainWindowMaintenanceTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(FRoot.isValid());
        // Saved first, so TearDown can restore them. qgetenv returns a default-constructed, null
        // QByteArray for an unset variable, and TearDown uses that to unset instead of writing an
        // empty value.
        FSavedData = qgetenv("XDG_DATA_HOME");
        FSavedCentral = qgetenv("PELMORA_CENTRAL_DIR");
        FSavedDeployment = qgetenv("PELMORA_DEPLOYMENT");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot.path()));
        qputenv("PELMORA_CENTRAL_DIR", QFile::encodeName(FRoot.path() + u"/central"_s));
    }
    // Runs the base TearDown first, which destroys the window; only then are the work folder,
    // current directory and environment restored.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        ZQFile_ProzessSperre(3, QString(), false);
        knownfolders::setWorkFolder(QString());
        QDir::setCurrent(QDir::tempPath());
        FSavedData.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", FSavedData);
        FSavedCentral.isNull() ? qunsetenv("PELMORA_CENTRAL_DIR") : qputenv("PELMORA_CENTRAL_DIR", FSavedCentral);
        FSavedDeployment.isNull() ? qunsetenv("PELMORA_DEPLOYMENT") : qputenv("PELMORA_DEPLOYMENT", FSavedDeployment);
        // Reloaded after the variable is restored, so later tests see the original deployment
        // setting.
        ZQDeployment_Reload();
    }

    // Points the client at a deployment file with this text (restored at the end).
    void useDeployment(const QString& text)
    {
        // The file is written under the private root, then the variable is pointed at it and the
        // setting reloaded. A failed open ends only this helper.
        const QString path = FRoot.path() + u"/deployment.ini"_s;
        QFile d(path);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(text.toUtf8());
        d.close();
        qputenv("PELMORA_DEPLOYMENT", QFile::encodeName(path));
        ZQDeployment_Reload();
    }

    TMainServices maintenanceServices()
    {
        TMainServices s = services();
        // A real file control for the program's name with user "tester" and an empty maintenance
        // UI, so the start's folder layout runs for real.
        s.createFileCtrl = [] {
            ZQStartInfo start = ZQFile_StartInfo({u"pelmora"_s});
            start.userName = u"tester"_s;
            return std::make_unique<CFileCtrl>(start, ZQMaintenanceUi{});
        };
        return s;
    }

    TMainServices realDatabaseServices()
    {
        TMainServices s = maintenanceServices();
        // Like maintenanceServices, but with the real encrypted database, which does use its name
        // and table.
        s.createDatenbank = [](const QString& name, const QString& table) -> std::unique_ptr<IZQDatenbank> {
            return std::make_unique<CDatenbank>(name, table);
        };
        return s;
    }

    // The work folder the start lays out under the data home. It ends in '/' so file names can be
    // appended directly.
    QString work() const { return FRoot.path() + u"/pelmora/"_s; }

    QTemporaryDir FRoot;
    QByteArray FSavedData;
    QByteArray FSavedCentral;
    QByteArray FSavedDeployment;
};

// The login of a complete start: the session client logs in at the demo server.
class MainWindowSessionTest : public MainWindowMaintenanceTest {
protected:
    void SetUp() override
    {
        MainWindowMaintenanceTest::SetUp();
        QString failure;
        // The demo server takes a free base port; on failure the reason is printed.
        ASSERT_TRUE(FServer.StartOnFreeBase({}, &failure)) << failure.toStdString();
        // The client's deployment comes from the running server, so the login reaches it.
        useDeployment(FServer.ClientDeployment());
    }
    void TearDown() override
    {
        MainWindowMaintenanceTest::TearDown();
        // Clears the logged-in user the session set.
        shellvalues::SetUserLoggedIn(QString());
    }

    // Starts the window and waits until the server's session settings arrived; with
    // untilIdle also until the demo's start is over.
    void startUp(bool untilIdle = false)
    {
        // Hides the base startUp and adds the real session client to the maintenance services.
        TMainServices s = maintenanceServices();
        s.createSessionClient = TMain_DefaultServices().createSessionClient;
        FWindow = std::make_unique<TMain>(QStringList(), s);
        FWindow->show();
        FWindow->activateWindow();
        // Waits up to 20 seconds for user "demo" to be logged in and the start phase to end; on
        // failure the server transcript is printed.
        ASSERT_TRUE(
            pumpUntil([&] { return shellvalues::UserLoggedIn() == u"demo"_s && !shellvalues::StartPhase(); }, 20000))
            << FServer.RawTranscript().join(u'\n').toStdString();
        // The demo then builds its windows and shows a status while it "loads" for a
        // second; a test that sets statuses itself must not race with those.
        if (!untilIdle)
            return;
        ASSERT_TRUE(pumpUntil(
            [&] {
                // Counts lines the server sent that carry STATUS. Three or more, with the status
                // then empty, means the demo's loading status came and went.
                const qsizetype statuses = FServer.RawTranscript().filter(u" send "_s).filter(u"STATUS"_s).size();
                return statuses >= 3 && ZQMain_GetStatus().text.isEmpty();
            },
            20000))
            << FServer.RawTranscript().join(u'\n').toStdString();
    }

    demoserver::ServerProcess FServer;
};

TEST_F(MainWindowSessionTest, ClosingTheWindowDuringABurstOfClicksWaitsForTheEventsOnTheLine)
{
    startUp(true);
    CZQObjCtrl* ctrl = FWindow->ObjCtrl();
    ASSERT_NE(ctrl, nullptr);
    QWidget* button = CZQObjCtrl::GetObjektByName(u"Start_kunden"_s, ctrl->GetActiveWindow());
    ASSERT_NE(button, nullptr);
    // A burst: the first event goes on the line, the rest wait their turn.
    for (int i = 0; i < 4; ++i)
        ctrl->Ctrl_SendOnChangeEvent(button, button->objectName() + QString(wire::FieldSep));
    // Waits until the server has received the first event; on failure it prints the queue length
    // and the last eight transcript lines.
    ASSERT_TRUE(pumpUntil([&] { return !FServer.RawTranscript().filter(u" recv OC"_s).isEmpty(); }, 10000))
        << ctrl->OC_Queue().Count() << " "
        << FServer.RawTranscript().mid(FServer.RawTranscript().size() - 8).join(u"\n"_s).toStdString();
    // The window goes while events are under way: the session client must outlive every
    // event that reached it (ThreadSanitizer and AddressSanitizer watch this).
    FWindow.reset();
    EXPECT_EQ(TMain::Instance(), nullptr);
}

TEST_F(MainWindowSessionTest, StatusTextShowsInDisplayFormAndClearsAfterTheStartPhase)
{
    startUp();
    // The line marker becomes "\r\n" and the character 0x80 is shown as "€" in the display form.
    ZQMain_SetStatus(u"Zeile 1"_s + appinfo::LineMarker + u"Preis 5 "_s + QChar(0x0080));
    EXPECT_FALSE(FWindow->StartScreen()->isHidden());
    EXPECT_EQ(FWindow->StartScreen()->statusText(), u"Zeile 1\r\nPreis 5 €"_s);
    // An empty status hides the start screen and clears its text.
    ZQMain_SetStatus(QString());
    EXPECT_TRUE(FWindow->StartScreen()->isHidden());
    EXPECT_TRUE(FWindow->StartScreen()->statusText().isEmpty());
}

TEST_F(MainWindowSessionTest, TheResumesBannerLeavesTheWindowUsableAndItsEndGoesAfterTwoSeconds)
{
    startUp(true);
    // Installed so the banner's timers advance only through Advance.
    CZQManualClock clock;
    ZQClock_Install(&clock);
    // Samples the window grab 2 pixels inside the widget's left edge, halfway down.
    const auto fillOf = [&](const QWidget* w) {
        const QImage shot = FWindow->grab().toImage();
        return QColor(shot.pixel(w->geometry().left() + 2, w->geometry().center().y()));
    };
    // Safe while no status box exists yet.
    const auto coveredByTheBox = [&] { return FWindow->StatusBox() && FWindow->StatusBox()->isVisible(); };

    ZQMain_SetStatusBanner(u"Sitzung wird wiederhergestellt..."_s);
    ZQMain_SetStatusZusatz(u"Verbindung wird hergestellt"_s);
    ASSERT_NE(FWindow->Banner(), nullptr);
    EXPECT_TRUE(FWindow->Banner()->isVisible());
    EXPECT_FALSE(coveredByTheBox());
    // Over the bottom line: the windows keep their room.
    ASSERT_NE(FWindow->BottomInfo(), nullptr);
    // The banner lies exactly over the bottom line, so the windows keep their room. A restoring
    // banner is filled (176, 96, 0).
    EXPECT_EQ(FWindow->Banner()->geometry(), FWindow->BottomInfo()->geometry());
    EXPECT_EQ(fillOf(FWindow->Banner()), QColor(176, 96, 0));

    // Events piling up ask the user to wait: the box takes over.
    ZQMain_SetStatusZusatz(u"Verarbeite Daten..."_s, true);
    EXPECT_TRUE(coveredByTheBox());
    EXPECT_FALSE(FWindow->Banner()->isVisible());

    // The success banner is green (30, 126, 52) and is set to go after 2000 ms.
    ZQMain_SetStatusBanner(u"Sitzung wurde erfolgreich wiederhergestellt."_s, 2000);
    EXPECT_FALSE(coveredByTheBox());
    EXPECT_TRUE(FWindow->Banner()->isVisible());
    EXPECT_EQ(fillOf(FWindow->Banner()), QColor(30, 126, 52));
    // Still visible at 1999 ms, gone at 2000 ms, and it leaves no status behind.
    clock.Advance(1999);
    EXPECT_TRUE(FWindow->Banner()->isVisible());
    clock.Advance(1);
    EXPECT_FALSE(FWindow->Banner()->isVisible());
    EXPECT_TRUE(ZQMain_GetStatus().text.isEmpty());

    // A status that came before its time stays.
    ZQMain_SetStatusBanner(u"Sitzung wurde erfolgreich wiederhergestellt."_s, 2000);
    // The banner is set again; a server status arrives 1000 ms in and is still there after the
    // banner's 2000 ms have passed (3000 ms in all).
    clock.Advance(1000);
    ZQMain_SetStatus(u"Vom Server"_s);
    clock.Advance(2000);
    EXPECT_EQ(ZQMain_GetStatus().text, u"Vom Server"_s);
    EXPECT_TRUE(coveredByTheBox());
    EXPECT_FALSE(FWindow->Banner()->isVisible());

    // The window's timers belong to the clock: both go before it.
    FWindow.reset();
    ZQClock_Install(nullptr);
}

TEST_F(MainWindowSessionTest, AStatusShowsAtOnceWithoutRunningWhatWaitsForTheEventLoop)
{
    startUp(true);
    // The first round uses the start screen, the second the status box.
    for (const bool statusBox : {false, true}) {
        SCOPED_TRACE(statusBox ? "status box" : "start screen");
        // Past the start phase the start screen is gone and the status box shows; while
        // the start screen shows (a session's end), it takes the status.
        ZQMain_SetStatus(QString());
        ASSERT_TRUE(FWindow->StartScreen()->isHidden());
        if (!statusBox)
            FWindow->StartScreen()->show();
        // Queued work (input, a job of another task) must not run in the middle of
        // whatever set the status: a constructor, the session's reset, a hand-off.
        bool ran = false;
        // The posted job must stay queued while ZQMain_SetStatus shows the status, and run only
        // when the loop is pumped.
        ASSERT_TRUE(ZQTask_PostToMain([&ran] { ran = true; }));
        ZQMain_SetStatus(u"Bitte warten"_s);
        EXPECT_FALSE(ran);
        if (statusBox) {
            ASSERT_NE(FWindow->StatusBox(), nullptr);
            EXPECT_TRUE(FWindow->StatusBox()->isVisible());
        } else {
            EXPECT_EQ(FWindow->StartScreen()->statusText(), u"Bitte warten"_s);
        }
        ASSERT_TRUE(pumpUntil([&ran] { return ran; }));
        // Hidden again so the next round starts from a hidden start screen.
        FWindow->StartScreen()->hide();
    }
}

TEST_F(MainWindowSessionTest, ASecondLineAloneGoesWithoutTakingTheStartScreenOrLeavingTheStatusBox)
{
    startUp(true);
    // A record without text while the start screen shows (as before the server's first
    // window, once the session's own status went).
    ZQMain_SetStatus(u"*"_s);
    FWindow->StartScreen()->show();
    // Over the start screen: the line shows on it and goes from it; the screen stays.
    ZQMain_SetStatusZusatz(u"Warte auf Server"_s);
    EXPECT_EQ(FWindow->StartScreen()->statusText(), u"Warte auf Server"_s);
    ZQMain_SetStatusZusatz(u"*"_s);
    EXPECT_FALSE(FWindow->StartScreen()->isHidden());
    EXPECT_TRUE(FWindow->StartScreen()->statusText().isEmpty());
    // Once the start screen is gone the line shows in the status box, which goes with it.
    ZQMain_SetStatus(QString());
    ASSERT_TRUE(FWindow->StartScreen()->isHidden());
    // Once the start screen is gone, the line opens the status box, and clearing the line closes
    // it again.
    ZQMain_SetStatusZusatz(u"Warte auf Server"_s);
    ASSERT_NE(FWindow->StatusBox(), nullptr);
    EXPECT_TRUE(FWindow->StatusBox()->isVisibleTo(FWindow.get()));
    ZQMain_SetStatusZusatz(u"*"_s);
    EXPECT_FALSE(FWindow->StatusBox()->isVisibleTo(FWindow.get()));
}

TEST_F(MainWindowSessionTest, SessionEndsOnlyOnce)
{
    startUp();
    // The second call is ignored. pumpFor(100) gives a second message time to appear before the
    // count is checked.
    ZQMain_Beende_Session(u"Titel"_s, u"Text"_s, true);
    ZQMain_Beende_Session(u"Zweiter"_s, u"Text"_s, true);
    ASSERT_TRUE(pumpUntil([&] { return !messages().isEmpty(); }));
    pumpFor(100);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first().title, u"Titel"_s);
}

TEST_F(MainWindowSessionTest, ConcurrentSessionEndsHaveOneWinnerWithItsOwnTexts)
{
    startUp();
    // Eight threads spin on go, so their calls start as close together as possible.
    constexpr int callers = 8;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i)
        threads.emplace_back([i, &go] {
            while (!go.load())
                std::this_thread::yield();
            ZQMain_Beende_Session(u"Titel "_s + QString::number(i), u"Text "_s + QString::number(i), true);
        });
    go = true;
    // The main thread serves the callers' hand-offs while they race.
    ASSERT_TRUE(pumpUntil([&] { return !messages().isEmpty(); }));
    for (std::thread& t : threads)
        t.join();
    pumpFor(200);
    // pumpFor(200) after the joins leaves room for a late second message.
    ASSERT_EQ(messages().size(), 1);
    const Message m = messages().first();
    // Title and text are one caller's pair, never a mix of two.
    ASSERT_TRUE(m.title.startsWith(u"Titel "_s));
    // "Titel " is 6 characters, so for "Titel 3", mid(6) gives "3" and the text must be "Text 3".
    EXPECT_EQ(m.text, u"Text "_s + m.title.mid(6));
}

TEST_F(MainWindowSessionTest, SessionEndWithoutMessageStopsRightAway)
{
    startUp();
    // An empty title shows no message; the window hides and the start screen shows the stopping
    // text.
    ZQMain_Beende_Session(QString(), u"Text"_s, true);
    ASSERT_TRUE(pumpUntil([&] { return !FWindow->isVisible(); }));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(FWindow->StartScreen()->statusText(), ZQSprache_GetText(u"STOPPING"_s, u"App"_s));
}

// One start piece to leave out per case, and the title its session end must carry.
struct LoginCase {
    const char* name;
    bool fileCtrl;
    bool sessionClient;
    bool dbConnects;
    QString title;
};

class MainWindowLoginTest : public MainWindowMaintenanceTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(MainWindowLoginTest, MissingPiecesEndTheSessionWithTheirTitle)
{
    TMainServices s = services();
    if (GetParam().fileCtrl)
        s.createFileCtrl = maintenanceServices().createFileCtrl;
    if (GetParam().sessionClient)
        s.createSessionClient = TMain_DefaultServices().createSessionClient;
    if (!GetParam().dbConnects) {
        // The database opens at start-up and stops connecting before the login.
        s.createDatenbank = [db = FDb](const QString&, const QString&) {
            auto fake = std::make_unique<FakeDatenbank>(db);
            db->failConnectAfter = 1;
            return fake;
        };
    }
    FWindow = std::make_unique<TMain>(QStringList(), s);
    FWindow->show();
    FWindow->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages().first().title, GetParam().title);
    EXPECT_EQ(messages().first().text,
              u"Die App hat sich nicht ordentlich gestartet und muss zwingend neugestartet werden."_s);
}

// No file control gives ASF, no session client AST, and a database that stops connecting ASD. The
// test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(Pieces, MainWindowLoginTest,
                         ::testing::Values(LoginCase{"NoFileCtrl", false, true, true, u"Systemfehler(ASF)"_s},
                                           LoginCase{"NoSessionClient", true, false, true, u"Systemfehler(AST)"_s},
                                           LoginCase{"NoDatabase", true, true, false, u"Systemfehler(ASD)"_s}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowMaintenanceTest, StartLaysOutTheWorkFolderAndDocumentsTheSettings)
{
    FWindow = std::make_unique<TMain>(QStringList(), maintenanceServices());
    FWindow->show();
    FWindow->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return !FWindow->Main_Init() && !shellvalues::StartPhase(); }));
    ASSERT_NE(FWindow->FileCtrl(), nullptr);
    EXPECT_TRUE(FWindow->FileCtrl()->StartOk());
    // The start set the work folder to the one under the private data home.
    EXPECT_EQ(knownfolders::workFolder(), work());
    EXPECT_TRUE(QFileInfo(work() + u"Daten"_s).isDir());
    QFile ini(work() + u"vantor.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray content = ini.readAll();
    // The new ini file records the design style and the central-ini updater setting.
    EXPECT_TRUE(content.contains("[Design]\nStyle=STANDARD\n")) << content.constData();
    EXPECT_TRUE(content.contains("[VERWENDE_ZENTRAL_INIS]\nUpdater=1\n")) << content.constData();
    // The maintenance itself said nothing; the only message may be the login's, which
    // ends at once without a session client (whenever its task gets to show it).
    for (const Message& m : messages())
        EXPECT_EQ(m.title, u"Systemfehler(AST)"_s) << m.text.toStdString();
}

TEST_F(MainWindowMaintenanceTest, StartLeavesAnEncryptedDatabaseWithTheWriteTest)
{
    FWindow = std::make_unique<TMain>(QStringList(), realDatabaseServices());
    FWindow->show();
    FWindow->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return !FWindow->Main_Init() && !shellvalues::StartPhase(); }));
    ASSERT_NE(FWindow->Datenbank(), nullptr);
    QFile file(work() + u"Daten/system.sqldb"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain SQLite file starts with this header; the encrypted file must not.
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    IZQDatenbank* db = FWindow->Datenbank();
    db->SetKey(u"ZQ_TEST"_s);
    ASSERT_TRUE(db->ReadKey());
    bool ok = false;
    // The value is trimmed before toInt; the write test must have left 0..999 in the real database
    // too.
    const int value = db->AktDatensatz().trimmed().toInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 999);
}

TEST_F(MainWindowMaintenanceTest, UninstallShowsItsMessageAndEndsTheProgram)
{
    QDir().mkpath(work());
    // An empty marker file in the work folder asks the start to uninstall.
    QFile marker(work() + u"vantor_deinstall"_s);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    FWindow = std::make_unique<TMain>(QStringList(), maintenanceServices());
    FWindow->show();
    FWindow->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages().first().title, u"Deinstallation abgeschlossen"_s);
    // The uninstall removed the whole work folder.
    EXPECT_FALSE(QFileInfo::exists(work()));
    // The rest of the start queue did not run.
    EXPECT_EQ(FDb->connects, 0);
    ASSERT_TRUE(pumpUntil([&] { return !FWindow->isVisible(); }));
}

// The login meets a server that trickles handshake bytes for ever.
class MainWindowStalledLoginTest : public MainWindowMaintenanceTest {
protected:
    void SetUp() override
    {
        MainWindowMaintenanceTest::SetUp();
        const QString port = QString::number(FPeer.Port());
        // All seven port entries name the peer's port, so whichever port the client tries reaches
        // the peer.
        useDeployment(u"[Server]\nHost=127.0.0.1\nFixedIPv4=127.0.0.1\nPorts="_s + QStringList(7, port).join(u',') +
                      u"\n"_s + demoserver::kDemoPins);
    }

    // Constructed with the fixture before SetUp runs, so Port() is ready for the deployment text.
    StallingPeer FPeer{true};
};

TEST_F(MainWindowStalledLoginTest, ClosingTheWindowEndsTheProgramDuringTheHandshake)
{
    TMainServices s = maintenanceServices();
    s.createSessionClient = TMain_DefaultServices().createSessionClient;
    FWindow = std::make_unique<TMain>(QStringList(), s);
    FWindow->show();
    // Waits up to 20 seconds for the client to connect to the peer.
    ASSERT_TRUE(pumpUntil([&] { return FPeer.Accepted(); }, 20000));
    // Closing and tearing down must not wait for a handshake that never completes.
    FWindow->close();
    EXPECT_TRUE(ZQMain_Beenden());
    FWindow.reset();
    EXPECT_TRUE(ZQMain_Beenden());
}

} // namespace
