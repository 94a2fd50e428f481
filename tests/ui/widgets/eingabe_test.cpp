/*
 * Tests the CZQEingabe input control by sending it synthetic key, mouse, focus and wheel events
 * and checking its display, its editors and what it reports. The EingabeTest fixture builds one
 * window and stacks the fields in it with field() and layout(). It records every commit through
 * OnValueChanged as "name event value" in FReports. A test must call focusInto(), or showWindow()
 * then settle(), before any key helper, because key() sends to whatever widget holds the
 * application focus. Tests that loop over cases delete their fields and clear the reports at the
 * end of each round, so the next round's field is named Feld1 again and its reports start empty.
 */
#include "ui/widgets/eingabe.h"

#include "core/diagnostics/knownfolders.h"
#include "tests/support/qtprint.h"
#include "tests/support/shellfixture.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The locale the display uses and the process-wide memory of Ctrl+Enter, set per test so
// that results do not depend on the machine or on the order of the tests.
struct ZQEingabe_TestAccess {
    // Goes through the control's own SetLocale, so a test picks the decimal and thousands
    // separators itself instead of taking them from the machine's settings.
    static void SetLocale(CZQEingabe& input, const RZQEingabeLocale& locale) { input.SetLocale(locale); }
    // FStrgEnterBenutzt is static, so it is shared by every CZQEingabe in the process. Clearing it
    // makes multi-line fields show the Ctrl+Enter tooltip again until Ctrl+Enter is pressed once.
    static void ForgetStrgEnter() { CZQEingabe::FStrgEnterBenutzt = false; }
    // SetUp calls this, so only a test that calls ForgetStrgEnter afterwards sees the Ctrl+Enter
    // tooltip on a multi-line field.
    static void StrgEnterUsed() { CZQEingabe::FStrgEnterBenutzt = true; }
};

namespace {

// Comma for decimals and point for thousands, as the case where "1234.5" shows as "1.234,50"
// confirms; kEnglisch swaps the two characters.
const RZQEingabeLocale kDeutsch{u',', u'.'};
const RZQEingabeLocale kEnglisch{u'.', u','};
// The line break inside values: a single-line display shows it as '|', a memo as "\r\n", and
// Ctrl+Enter reports memo lines joined by it.
const QChar kLB(0x008A);
// The picture a multi-line field's query button carries, whatever picture the owner asked for;
// GetZQ_Value returns it wrapped in braces.
const QString kReturnBild = u"IW_ZQ_RETURN_64"_s;
// The Lock bit of the keyboard state the windowing system sends with each key.
constexpr quint32 kLockMask = 0x2;

// Gives each typed character the key code a real keyboard would send with it, for handlers that
// look at the code rather than the text. Digits and the letters A to Z map by offset: 'c' becomes
// 'C', and Key_A + 2 gives Key_C.
int keyOf(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return Qt::Key_0 + (c.unicode() - u'0');
    // The upper-case range check sends letters outside A to Z down to the switch, where they get
    // Key_unknown; type() still passes the character itself as the event text.
    if (c.isLetter() && c.toUpper().unicode() >= u'A' && c.toUpper().unicode() <= u'Z')
        return Qt::Key_A + (c.toUpper().unicode() - u'A');
    switch (c.unicode()) {
    case u' ':
        return Qt::Key_Space;
    case u'-':
        return Qt::Key_Minus;
    case u',':
        return Qt::Key_Comma;
    case u'.':
        return Qt::Key_Period;
    case u':':
        return Qt::Key_Colon;
    default:
        return Qt::Key_unknown;
    }
}

// A window with input fields one below the other, each 300 wide, reporting what they
// commit as "name event value".
class EingabeTest : public ShellFixture {
protected:
    // Runs before every test: the shell fixture first, then the style, the Ctrl+Enter memory and
    // the window size, in that order.
    void SetUp() override
    {
        ShellFixture::SetUp();
        knownfolders::setResourcesFolder(QString());
        // ASSERT_TRUE inside SetUp stops the test when the style cannot be loaded. Style_Freigeben
        // in TearDown releases it again.
        ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
        // With the memory set, multi-line fields keep their own tooltip. This keeps tooltip checks
        // independent of which tests ran earlier.
        ZQEingabe_TestAccess::StrgEnterUsed();
        FWindow.setObjectName(u"Fenster"_s);
        // 400 by 500 leaves room for the 300-wide fields that layout() places at x = 10.
        FWindow.resize(400, 500);
    }

    // Hides the window before deleting the fields, then lets pending events run out before the
    // style and the fixture go away.
    void TearDown() override
    {
        FWindow.hide();
        // The fields are children of FWindow but are deleted here by the list, so the window is
        // left without them before it is destroyed itself.
        qDeleteAll(FFields);
        FFields.clear();
        // Gives queued and deferred work from the deleted fields a few milliseconds to finish
        // while the style is still loaded.
        pumpFor(5);
        Style_Freigeben();
        ShellFixture::TearDown();
    }

    // Creates a field as a child of FWindow and names it "Feld" plus its position in FFields
    // counted from 1, so clearing FFields restarts the names at Feld1. The locale is set before
    // the format and the value, so the first display already uses its separators. Every field is
    // laid out again after each addition.
    CZQEingabe* field(const QString& format, const QString& value = QString(), bool tabStop = true,
                      const RZQEingabeLocale& locale = kDeutsch)
    {
        auto* input = new CZQEingabe(&FWindow);
        input->setObjectName(u"Feld"_s + QString::number(FFields.size() + 1));
        ZQEingabe_TestAccess::SetLocale(*input, locale);
        input->SetZQ_Format(format);
        input->SetZQ_Value(value);
        // A field without a tab stop keeps its default focus policy; the tests expect its editor
        // to take ClickFocus then.
        if (tabStop)
            input->setFocusPolicy(Qt::StrongFocus);
        // The value is read when the callback runs, so a report shows the value the commit has
        // just stored, for example "Feld1 ENTER neu".
        input->OnValueChanged = [this](CZQEingabe* sender, const QString& event) {
            FReports.append(sender->objectName() + u' ' + event + u' ' + sender->GetZQ_Value());
        };
        // Also when the window is already shown (children made later stay hidden).
        input->show();
        FFields.append(input);
        layout();
        return input;
    }

    // Stacks the fields top to bottom at x = 10 and width 300. The height of -1 lets each field
    // choose its own height, and the next field starts 10 below it: fields 30 and 40 high land at
    // y 0 and 40. Call it again after any change to a format, line limit or query button, because
    // the fields do not move each other.
    void layout()
    {
        double y = 0;
        for (CZQEingabe* input : FFields) {
            input->ZQ_Resize(300, -1);
            input->ZQ_Move(10, y);
            y += input->ZQ_Height() + 10;
        }
    }

    // Shows and activates the window once. The early return keeps later focusInto calls from
    // clearing a focus the test has already given.
    void showWindow()
    {
        if (QApplication::activeWindow() == &FWindow)
            return;
        FWindow.show();
        FWindow.activateWindow();
        // Active for the application, not only for the platform: a focus given before
        // would arrive later as the window's own (and the controls ignore that one).
        ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == &FWindow; }));
        // The activation focused the first field as the window's own focus; the tests
        // give the focus themselves.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        settle();
    }

    // Lets the control's deferred focus and queued work run.
    static void settle()
    {
        // Waits until no control has a deferred focus pending. The pumpUntil result is ignored
        // here, and one more processEvents runs whatever that focus handling queued.
        pumpUntil([] { return !EU_Ctrl_FocusPending(); });
        QCoreApplication::processEvents();
    }

    // The focus as a click gives it, then the control's own focus handling.
    void focusInto(CZQEingabe* input)
    {
        // MouseFocusReason makes the focus look like a click. The assertion checks that the
        // control passed the focus on to its active editor, Edit or Memo.
        showWindow();
        input->setFocus(Qt::MouseFocusReason);
        settle();
        ASSERT_TRUE(input->InputObj() && input->InputObj()->hasFocus());
    }

    // Builds one key event and delivers it synchronously to the current focus widget, without the
    // platform. The native value goes into the event's native modifiers, with scan code and
    // virtual key left at 0; the Caps Lock tests put kLockMask there.
    static void key(QEvent::Type type, int code, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = QString(), quint32 native = 0)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent event(type, code, mods, 0, 0, native, text);
        QApplication::sendEvent(target, &event);
    }

    // Press followed by release with identical data. The field acts on Enter only when it has seen
    // the press, as AnEnterPressedElsewhereIsNotReportedHere shows.
    static void tap(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString(),
                    quint32 native = 0)
    {
        key(QEvent::KeyPress, code, mods, text, native);
        key(QEvent::KeyRelease, code, mods, text, native);
    }

    // One tap per character, with the character as text and no modifiers, so letters arrive in
    // lower case; mask formats show them in upper case.
    static void type(const QString& chars)
    {
        for (const QChar c : chars)
            tap(keyOf(c), Qt::NoModifier, QString(c));
    }

    // Return carries "\r" as its text, the way a real key press does.
    static void enter() { tap(Qt::Key_Return, Qt::NoModifier, u"\r"_s); }
    // Ctrl+Enter: a new line is never inserted, and a multi-line field commits and reports.
    static void strgEnter() { tap(Qt::Key_Return, Qt::ControlModifier, u"\r"_s); }
    static void tab() { tap(Qt::Key_Tab, Qt::NoModifier, u"\t"_s); }

    // Left click at the widget's centre: a press with the left button held, then a release with no
    // buttons held. Both are sent directly to the target widget.
    static void click(QWidget* target)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    // Parent of every field; it is also the window whose activation showWindow() waits for.
    QWidget FWindow;
    // The fields field() made, in layout order; the fixture owns and deletes them.
    QList<CZQEingabe*> FFields;
    // One "name event value" entry per commit, filled by the callback installed in field().
    QStringList FReports;
};

// --- showing values --------------------------------------------------------------------

TEST_F(EingabeTest, ValuesShowInTheirDisplayForm)
{
    // One display check: the format, the raw value, the locale, the expected display text, and
    // whether the memo or the single-line edit should hold it.
    struct Case {
        QString format;
        QString value;
        RZQEingabeLocale locale;
        QString shown;
        bool memo;
    };
    // Shows how values that cannot be read are displayed: 20230229 is no leap day and shows zeros,
    // 99999999 is capped to 31.12.2099, and ZEIT 25 shows 00:00. ZEIT reads hours, so 8.5 gives 08
    // and 0.5 × 60 = 30. ZEIT_MINUTEN reads minutes, so 90 gives 01:30.
    const Case cases[] = {
        {u"DATUM"_s, u"20240229"_s, kDeutsch, u"29.02.2024"_s, false},
        {u"DATUM"_s, u"99999999"_s, kDeutsch, u"31.12.2099"_s, false},
        {u"DATUM"_s, u"20230229"_s, kDeutsch, u"00.00.0000"_s, false},
        {u"ZEIT"_s, u"8.5"_s, kDeutsch, u"08:30"_s, false},
        {u"ZEIT"_s, u"25"_s, kDeutsch, u"00:00"_s, false},
        {u"ZEIT_MINUTEN"_s, u"90"_s, kDeutsch, u"01:30"_s, false},
        {u"#,##0.00"_s, u"1234.5"_s, kDeutsch, u"1.234,50"_s, false},
        {u"#,##0.00"_s, u"1234.5"_s, kEnglisch, u"1,234.50"_s, false},
        {u"#,##0.00"_s, u"kein"_s, kDeutsch, u"0,00"_s, false},
        {u"AAA-000"_s, QString(), kDeutsch, u"___-000"_s, false},
        {QString(), u"eins"_s + kLB + u"zwei \u0080"_s, kDeutsch, u"eins|zwei \u20AC"_s, false},
        {u"PASSWORD"_s, u"geheim"_s, kDeutsch, u"geheim"_s, false},
        {u"MEHRZEILIG"_s, u"eins"_s + kLB + u"zwei"_s, kDeutsch, u"eins\r\nzwei"_s, true},
        {u"HTML"_s, u"<p>a</p>\r\n<p>b</p>"_s, kDeutsch, u"<p>a</p>\n<p>b</p>"_s, true},
    };
    // These fields are not deleted between cases, so they pile up as Feld1 to Feld14, and each
    // field() call stacks all of them again.
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format + u' ' + c.value));
        CZQEingabe* input = field(c.format, c.value, true, c.locale);
        EXPECT_EQ(input->DisplayText(), c.shown);
        // The value stays exactly as it was set, even when its display had to be replaced by
        // zeros.
        EXPECT_EQ(input->GetZQ_Value(), c.value);
        // Exactly one editor is in use; the other is hidden and set to NoFocus, so Tab can never
        // land in it.
        QWidget* used = c.memo ? static_cast<QWidget*>(input->Memo()) : static_cast<QWidget*>(input->Edit());
        QWidget* unused = c.memo ? static_cast<QWidget*>(input->Edit()) : static_cast<QWidget*>(input->Memo());
        EXPECT_EQ(input->InputObj(), used);
        EXPECT_FALSE(used->isHidden());
        EXPECT_TRUE(unused->isHidden());
        EXPECT_EQ(unused->focusPolicy(), Qt::NoFocus);
        // A shown value starts with the caret at its beginning.
        if (!c.memo) {
            EXPECT_EQ(input->Edit()->cursorPosition(), 0);
        } else {
            EXPECT_EQ(input->Memo()->textCursor().position(), 0);
        }
    }
}

// Each editor's object name follows the control's name with a suffix, even after a rename, and
// takes over its tab stop.
TEST_F(EingabeTest, EditorsAreNamedAfterTheControlAndCarryItsTabStop)
{
    CZQEingabe* input = field(u"MEHRZEILIG"_s);
    EXPECT_EQ(input->Edit()->objectName(), u"Feld1_Edit"_s);
    EXPECT_EQ(input->Memo()->objectName(), u"Feld1_Memo"_s);
    EXPECT_EQ(input->Memo()->focusPolicy(), Qt::StrongFocus);
    input->setObjectName(u"Notiz"_s);
    EXPECT_EQ(input->Memo()->objectName(), u"Notiz_Memo"_s);
    // A multi-line field has a query button even though no query was set for it.
    ASSERT_NE(input->QueryButton(), nullptr);
    EXPECT_EQ(input->QueryButton()->objectName(), u"Notiz_Query"_s);

    // Without the tab stop the editor is reached by clicking only.
    CZQEingabe* plain = field(QString(), QString(), false);
    EXPECT_EQ(plain->Edit()->focusPolicy(), Qt::ClickFocus);
    // Another format moves the text to the other editor.
    plain->SetZQ_Format(u"MEHRZEILIG"_s);
    layout();
    EXPECT_EQ(plain->InputObj(), plain->Memo());
    EXPECT_TRUE(plain->Edit()->isHidden());
    EXPECT_EQ(plain->Edit()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(plain->Memo()->focusPolicy(), Qt::ClickFocus);
}

// What each format sets on the single-line edit: maximum length, echo mode, alignment and input
// method hints.
TEST_F(EingabeTest, TheFormatSetsUpTheEdit)
{
    struct Case {
        QString format;
        int maxLength;
        bool password;
        Qt::Alignment alignment;
        Qt::InputMethodHints hint; // one of the hints given
    };
    // Fixed formats limit the length to their display width: "AAA-000" counts its literal for 7,
    // DATUM 10 and ZEIT 5. A format-less field allows 1000 characters. Numbers align to the
    // trailing edge.
    const Case cases[] = {
        {QString(), 1000, false, Qt::AlignLeading, Qt::ImhNone},
        {u"PASSWORD"_s, 1000, true, Qt::AlignLeading, Qt::ImhHiddenText},
        {u"AAA-000"_s, 7, false, Qt::AlignLeading, Qt::ImhPreferLatin},
        {u"000-000"_s, 7, false, Qt::AlignLeading, Qt::ImhDigitsOnly},
        {u"DATUM"_s, 10, false, Qt::AlignLeading, Qt::ImhDigitsOnly},
        {u"ZEIT"_s, 5, false, Qt::AlignLeading, Qt::ImhDigitsOnly},
        {u"#,##0.00"_s, 8, false, Qt::AlignTrailing, Qt::ImhFormattedNumbersOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format));
        CZQEingabe* input = field(c.format);
        QLineEdit* edit = input->Edit();
        EXPECT_EQ(edit->maxLength(), c.maxLength);
        EXPECT_EQ(edit->echoMode() == QLineEdit::Password, c.password);
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
        // Only checks that the listed hint is among those set; the edit may have more.
        EXPECT_EQ(edit->inputMethodHints() & c.hint, c.hint);
    }
    // The owner's maximum holds where the format sets none.
    CZQEingabe* limited = field(QString());
    // SetAnzahlMaxZeichen takes effect only once ZQ_ApplyPendingChanges has run.
    limited->SetAnzahlMaxZeichen(20);
    ZQ_ApplyPendingChanges();
    EXPECT_EQ(limited->Edit()->maxLength(), 20);
    // A format with its own length takes precedence over the owner's maximum: "AAA" gives 3
    // instead of 20.
    limited->SetZQ_Format(u"AAA"_s);
    ZQ_ApplyPendingChanges();
    EXPECT_EQ(limited->Edit()->maxLength(), 3);
}

// A value set from outside replaces typed text only when it is a different value. The test
// compares the set value with the last value set, not with what is shown.
TEST_F(EingabeTest, ASetValueShowsOnlyWhenItDiffersInValue)
{
    CZQEingabe* input = field(u"#,##0.00"_s, u"1234.5"_s);
    focusInto(input);
    // The focus selected the whole text, so "7" replaces it and the number format completes it to
    // "7,00".
    type(u"7"_s);
    EXPECT_EQ(input->DisplayText(), u"7,00"_s);
    // The same number written otherwise changes nothing on screen.
    input->SetZQ_Value(u"1,234.50"_s);
    ZQ_ApplyPendingChanges();
    EXPECT_EQ(input->DisplayText(), u"7,00"_s);
    EXPECT_EQ(input->GetZQ_Value(), u"1,234.50"_s);
    input->SetZQ_Value(u"99"_s);
    ZQ_ApplyPendingChanges();
    EXPECT_EQ(input->DisplayText(), u"99,00"_s);
    EXPECT_EQ(input->Edit()->cursorPosition(), 0);
    // Setting values from outside never reports.
    EXPECT_TRUE(FReports.isEmpty());
}

// A value set while the user types is shown at the next commit. With Enter it is reported, and on
// leaving nothing is reported because it equals the value just set.
TEST_F(EingabeTest, AValueSetWhileTypingWinsOverTheTypedText)
{
    struct Case {
        bool enter; // else the field is left
        QStringList reports;
    };
    // The first case commits with Enter; the second leaves the field by giving the other field the
    // focus.
    for (const Case& c : {Case{true, {u"Feld1 ENTER vom Server"_s}}, Case{false, {}}}) {
        SCOPED_TRACE(c.enter);
        CZQEingabe* input = field(QString(), u"alt"_s);
        input->SetNoEnterTabOut(true);
        CZQEingabe* other = field(QString());
        focusInto(input);
        type(u"getippt"_s);
        // Set, not shown yet: the commit shows it and takes nothing typed for a change.
        input->SetZQ_Value(u"vom Server"_s);
        if (c.enter)
            enter();
        else
            other->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(FReports, c.reports);
        EXPECT_EQ(input->DisplayText(), u"vom Server"_s);
        EXPECT_EQ(input->GetZQ_Value(), u"vom Server"_s);
        qDeleteAll(FFields);
        FFields.clear();
        FReports.clear();
    }
}

// --- typing and committing -------------------------------------------------------------

TEST_F(EingabeTest, TypingGoesThroughTheEnginesAndEnterCommits)
{
    struct Case {
        QString format;
        QString value;
        QString typed;
        QString shownTyped;
        // After Enter: what shows, and the report (empty: none).
        QString shownEnter;
        QString report;
    };
    // The worked cases: ZEIT "0945" reports 9 + 45/60 = 9.75. ZEIT_MINUTEN "0215" reports 2 × 60 +
    // 15 = 135. A date or time that fails at Enter shows its corrected form and reports nothing.
    // Numbers are reported with comma grouping and a point as the decimal separator, whatever the
    // display locale.
    const Case cases[] = {
        // Over the whole text (the focus selects it): a date that does not exist fails.
        {u"DATUM"_s, u"20240229"_s, u"3102 2024"_s, u"31.02.2024"_s, u"00.00.0000"_s, QString()},
        {u"DATUM"_s, u"20240229"_s, u"01032024"_s, u"01.03.2024"_s, u"01.03.2024"_s, u"Feld1 ENTER 20240301"_s},
        {u"ZEIT"_s, u"8.5"_s, u"2570"_s, u"25:70"_s, u"23:59"_s, QString()},
        {u"ZEIT"_s, u"8.5"_s, u"0945"_s, u"09:45"_s, u"09:45"_s, u"Feld1 ENTER 9.75"_s},
        {u"ZEIT_MINUTEN"_s, u"90"_s, u"0215"_s, u"02:15"_s, u"02:15"_s, u"Feld1 ENTER 135"_s},
        // A digit does not fit a letter position; the caret skips the literal.
        {u"AAA-000"_s, QString(), u"ab1"_s, u"AB_-000"_s, u"AB_-000"_s, u"Feld1 ENTER AB_-000"_s},
        {u"AAA-000"_s, QString(), u"ab1c1"_s, u"ABC-100"_s, u"ABC-100"_s, u"Feld1 ENTER ABC-100"_s},
        // Nothing typed: the German display goes back in wire form.
        {u"#,##0.00"_s, u"1234.5"_s, QString(), u"1.234,50"_s, u"1.234,50"_s, u"Feld1 ENTER 1,234.50"_s},
        {u"#,##0.00"_s, u"1234.5"_s, u"98765"_s, u"9.876,00"_s, u"9.876,00"_s, u"Feld1 ENTER 9,876.00"_s},
        // "-" toggles the sign; a zero never shows one; a letter is not taken.
        {u"-0.00"_s, u"1.5"_s, u"-"_s, u"-1,50"_s, u"-1,50"_s, u"Feld1 ENTER -1.50"_s},
        {u"-0.00"_s, u"-1.5"_s, u"-"_s, u"1,50"_s, u"1,50"_s, u"Feld1 ENTER 1.50"_s},
        {u"-0.00"_s, u"0"_s, u"-x"_s, u"0,00"_s, u"0,00"_s, u"Feld1 ENTER 0.00"_s},
        {u"0.00"_s, u"1.5"_s, u"-"_s, u"1,50"_s, u"1,50"_s, u"Feld1 ENTER 1.50"_s},
        {QString(), u"alt"_s, u"neu"_s, u"neu"_s, u"neu"_s, u"Feld1 ENTER neu"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format + u' ' + c.value + u' ' + c.typed));
        CZQEingabe* input = field(c.format, c.value);
        // NoEnterTabOut keeps the focus in the field after Enter, so the check on hasFocus below
        // holds whether the commit succeeded or failed.
        input->SetNoEnterTabOut(true);
        focusInto(input);
        type(c.typed);
        EXPECT_EQ(input->DisplayText(), c.shownTyped);
        enter();
        settle();
        EXPECT_EQ(input->DisplayText(), c.shownEnter);
        EXPECT_EQ(FReports, c.report.isEmpty() ? QStringList() : QStringList{c.report});
        // SendOk is true exactly when the commit was reported.
        EXPECT_EQ(input->SendOk(), !c.report.isEmpty());
        // Failed or not, the focus stays (NoEnterTabOut).
        EXPECT_TRUE(input->InputObj()->hasFocus());
        // A failed commit leaves the stored value as it was set.
        if (c.report.isEmpty()) {
            EXPECT_EQ(input->GetZQ_Value(), c.value);
        }
        qDeleteAll(FFields);
        FFields.clear();
        FReports.clear();
    }
}

// The first Enter only corrects 25:70 to 23:59. The second Enter takes the corrected text and
// reports it.
TEST_F(EingabeTest, ACorrectedTimeIsReportedWhenConfirmedAgain)
{
    CZQEingabe* input = field(u"ZEIT"_s, u"8.5"_s);
    input->SetNoEnterTabOut(true);
    focusInto(input);
    type(u"2570"_s);
    enter();
    settle();
    EXPECT_EQ(input->DisplayText(), u"23:59"_s);
    EXPECT_TRUE(FReports.isEmpty());
    // No settle is needed here, because the report comes from the key handling itself.
    enter();
    // 23 + 59 / 60 with 15 significant digits.
    EXPECT_EQ(FReports, QStringList{u"Feld1 ENTER 23.9833333333333"_s});
}

// Editing keys pressed at the end of an already formatted text: freed mask positions show '_' for
// a letter and '0' for a digit.
TEST_F(EingabeTest, MaskAndNumberKeysKeepTheFormat)
{
    struct Case {
        QString format;
        QString value;
        QList<int> keys; // after the focus selected everything and the caret went to the end
        QString shown;
    };
    // In "ABC-123", three backspaces free 3, 2 and 1, and the fourth passes the '-' and frees C.
    // In the date, one backspace turns the last year digit 4 into 0. In the number, four
    // backspaces zero both fraction digits and remove one integer digit, from 1.234,56 to 123,00.
    const Case cases[] = {
        // Backspace frees the position before the caret, past the literal.
        {u"AAA-000"_s,
         u"ABC123"_s,
         {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace},
         u"AB_-000"_s},
        {u"DATUM"_s, u"20240229"_s, {Qt::Key_Backspace}, u"29.02.2020"_s},
        // A space key that brings no character types a zero.
        {u"00-00"_s, u"12-34"_s, {Qt::Key_Home, Qt::Key_Space}, u"02-34"_s},
        // A removed fraction digit becomes 0; the integer part shrinks.
        {u"#,##0.00"_s, u"1234.56"_s, {Qt::Key_Backspace}, u"1.234,50"_s},
        {u"#,##0.00"_s,
         u"1234.56"_s,
         {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace},
         u"123,00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format + u' ' + c.value));
        CZQEingabe* input = field(c.format, c.value);
        focusInto(input);
        tap(Qt::Key_End);
        for (const int k : c.keys)
            tap(k);
        EXPECT_EQ(input->DisplayText(), c.shown);
        qDeleteAll(FFields);
        FFields.clear();
    }
}

// Enter reports even when nothing changed. It then moves the focus to the next field only when the
// field is a tab stop and NoEnterTabOut is off.
TEST_F(EingabeTest, EnterReportsEvenUnchangedAndMovesOnFromATabStop)
{
    struct Case {
        bool tabStop;
        bool noEnterTabOut;
        bool movesOn;
    };
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        // Packs the two flags into two digits, so 11 is a tab stop with NoEnterTabOut.
        SCOPED_TRACE(c.tabStop * 10 + c.noEnterTabOut);
        CZQEingabe* first = field(QString(), u"gleich"_s, c.tabStop);
        first->SetNoEnterTabOut(c.noEnterTabOut);
        CZQEingabe* second = field(QString());
        focusInto(first);
        enter();
        settle();
        EXPECT_EQ(FReports, QStringList{u"Feld1 ENTER gleich"_s});
        EXPECT_EQ(second->Edit()->hasFocus(), c.movesOn);
        EXPECT_EQ(first->Edit()->hasFocus(), !c.movesOn);
        // Moving on committed nothing new: leaving unchanged reports nothing.
        EXPECT_EQ(FReports.size(), 1);
        qDeleteAll(FFields);
        FFields.clear();
        FReports.clear();
    }
}

// The field reports Enter only when it also received the key press, so a lone release does
// nothing.
TEST_F(EingabeTest, AnEnterPressedElsewhereIsNotReportedHere)
{
    CZQEingabe* input = field(QString(), u"wert"_s);
    focusInto(input);
    // Only the release reaches the field (the press moved the focus here).
    key(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    EXPECT_TRUE(FReports.isEmpty());
}

// Leaving reports EXIT only when the text differs from the stored value. After such a report the
// stored value is the new text, so leaving again reports nothing.
TEST_F(EingabeTest, LeavingReportsOnlyAChange)
{
    CZQEingabe* first = field(QString(), u"alt"_s);
    CZQEingabe* second = field(QString());
    focusInto(first);
    tab();
    settle();
    EXPECT_TRUE(second->Edit()->hasFocus());
    EXPECT_TRUE(FReports.isEmpty());

    focusInto(first);
    type(u"neu"_s);
    tab();
    settle();
    EXPECT_EQ(FReports, QStringList{u"Feld1 EXIT neu"_s});
    EXPECT_EQ(first->GetZQ_Value(), u"neu"_s);
    // Leaving once more without typing reports nothing again.
    focusInto(first);
    tab();
    settle();
    EXPECT_EQ(FReports.size(), 1);
}

// Leaving a field without touching it must report nothing in any format, and must keep the value.
TEST_F(EingabeTest, LeavingUntouchedReportsNothingInAnyFormat)
{
    struct Case {
        QString format;
        QString value;
    };
    const Case cases[] = {
        {QString(), u"text"_s},
        {QString(), u"eins"_s + kLB + u"zwei"_s},
        {u"PASSWORD"_s, u"geheim"_s},
        {u"MEHRZEILIG"_s, u"eins"_s + kLB + u"zwei"_s},
        // The memo standing in for the HTML editor hands out bare line feeds.
        {u"HTML"_s, u"<p>a</p>\r\n<p>b</p>"_s},
        {u"#,##0.00"_s, u"1234.5"_s},
        {u"-0.00"_s, u"0"_s},
        {u"DATUM"_s, u"20240229"_s},
        {u"ZEIT"_s, u"8.5"_s},
        {u"ZEIT_MINUTEN"_s, u"90"_s},
        {u"AAA-000"_s, u"ABC-123"_s},
        // Values whose display does not lead back to them stay as they came.
        {u"AAA-000"_s, u"ABC123"_s},
        {u"DATUM"_s, u"99999999"_s},
    };
    // A fresh pair of fields for each case, so the field under test is always Feld1 and the other
    // is Feld2.
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format + u' ' + c.value));
        CZQEingabe* input = field(c.format, c.value);
        CZQEingabe* other = field(QString());
        focusInto(input);
        other->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_TRUE(FReports.isEmpty());
        EXPECT_TRUE(input->SendOk());
        // The same value; a number may come back in the commit's spelling.
        EXPECT_TRUE(ZQEingabe_EqualValues(input->Format(), input->GetZQ_Value(), c.value))
            << qPrintable(input->GetZQ_Value());
        qDeleteAll(FFields);
        FFields.clear();
        FReports.clear();
    }
}

// A focus out and back in with PopupFocusReason, as a context menu causes, is no leaving: nothing
// is reported and the counter stays shown. The typed text is reported only when the focus really
// moves away.
TEST_F(EingabeTest, AContextMenuIsNoLeaving)
{
    CZQEingabe* input = field(QString(), u"alt"_s);
    CZQEingabe* other = field(QString());
    focusInto(input);
    type(u"neu"_s);
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(input->Edit(), &out);
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(input->Edit(), &in);
    EXPECT_TRUE(FReports.isEmpty());
    EXPECT_FALSE(input->Counter()->isHidden());
    other->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(FReports, QStringList{u"Feld1 EXIT neu"_s});
}

// Leaving with an impossible date corrects the display to zeros, keeps the focus and reports
// nothing. The second Tab accepts the shown zeros and reports them as the value.
TEST_F(EingabeTest, ACorrectionOnLeavingKeepsTheFocusAndReportsNothing)
{
    CZQEingabe* datum = field(u"DATUM"_s, u"20240229"_s);
    CZQEingabe* other = field(QString());
    focusInto(datum);
    type(u"3102"_s);
    // Typing replaced the selected date and the year positions still missing show zeros.
    EXPECT_EQ(datum->DisplayText(), u"31.02.0000"_s);
    tab();
    settle();
    // The other field's deferred focus does not take it away later either.
    pumpFor(2 * CZQCtrl_Base::FocusDelayMs);
    EXPECT_TRUE(datum->Edit()->hasFocus());
    EXPECT_FALSE(other->Edit()->hasFocus());
    EXPECT_EQ(datum->DisplayText(), u"00.00.0000"_s);
    EXPECT_FALSE(datum->SendOk());
    EXPECT_TRUE(FReports.isEmpty());
    EXPECT_EQ(datum->GetZQ_Value(), u"20240229"_s);
    // Seen and left again: now the emptied date is the value.
    tab();
    settle();
    EXPECT_EQ(FReports, QStringList{u"Feld1 EXIT 00000000"_s});
    EXPECT_TRUE(other->Edit()->hasFocus());
}

// Tab and Shift+Tab visit only the tab stops in layout order: the field without a tab stop is
// skipped and the memo is included.
TEST_F(EingabeTest, TabAndShiftTabPassTheFieldsInOrder)
{
    CZQEingabe* first = field(QString());
    CZQEingabe* skipped = field(QString(), QString(), false);
    CZQEingabe* memo = field(u"MEHRZEILIG"_s);
    CZQEingabe* last = field(QString());
    focusInto(first);
    // Sends "\t" as text only with Tab; Backtab comes with Shift and no text.
    const auto focusedAfter = [](int key, Qt::KeyboardModifiers mods) {
        tap(key, mods, key == Qt::Key_Tab ? u"\t"_s : QString());
        settle();
        return QApplication::focusWidget();
    };
    EXPECT_EQ(focusedAfter(Qt::Key_Tab, Qt::NoModifier), memo->Memo());
    // In the memo, too, Tab moves on instead of typing a tab.
    EXPECT_EQ(focusedAfter(Qt::Key_Tab, Qt::NoModifier), last->Edit());
    EXPECT_EQ(memo->DisplayText(), QString());
    EXPECT_EQ(focusedAfter(Qt::Key_Backtab, Qt::ShiftModifier), memo->Memo());
    EXPECT_EQ(focusedAfter(Qt::Key_Backtab, Qt::ShiftModifier), first->Edit());
    EXPECT_FALSE(skipped->Edit()->hasFocus());
}

// --- multi-line ------------------------------------------------------------------------

TEST_F(EingabeTest, MultiLineEnterIsANewLineAndCtrlEnterReports)
{
    CZQEingabe* input = field(u"MEHRZEILIG"_s, u"a"_s);
    input->SetNoEnterTabOut(true);
    focusInto(input);
    // The focus puts the caret at the end.
    EXPECT_EQ(input->Memo()->textCursor().position(), 1);
    enter();
    type(u"b"_s);
    EXPECT_EQ(input->DisplayText(), u"a\r\nb"_s);
    EXPECT_TRUE(FReports.isEmpty());
    strgEnter();
    EXPECT_EQ(FReports, QStringList{u"Feld1 ENTER a"_s + kLB + u"b"_s});
    EXPECT_EQ(input->DisplayText(), u"a\r\nb"_s);
    // No line was added by Ctrl+Enter.
    EXPECT_EQ(input->Memo()->blockCount(), 2);
}

// The memo grows one line at a time up to SetMaxZeilen lines, then keeps its height and scrolls.
// heights[n] is the height with n + 1 lines, so indexes 2 to 4 are 3 to 5 lines.
TEST_F(EingabeTest, TheMemoGrowsLineByLineUpToItsLimitThenScrolls)
{
    CZQEingabe* input = field(u"MEHRZEILIG"_s);
    input->SetMaxZeilen(3);
    layout();
    focusInto(input);
    QList<int> heights{input->height()};
    QList<Qt::ScrollBarPolicy> bars{input->Memo()->verticalScrollBarPolicy()};
    for (int line = 2; line <= 5; ++line) {
        enter();
        type(u"x"_s);
        heights.append(input->height());
        bars.append(input->Memo()->verticalScrollBarPolicy());
    }
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    EXPECT_EQ(heights[2], heights[3]);
    EXPECT_EQ(heights[3], heights[4]);
    // The memo shows all its lines up to the limit; beyond it, it scrolls.
    EXPECT_EQ(bars[2], Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(bars[3], Qt::ScrollBarAsNeeded);
    EXPECT_GE(input->Memo()->height(), 3 * QFontMetrics(input->Memo()->font()).lineSpacing());
    // Back within the limit the field shrinks again.
    tap(Qt::Key_Backspace);
    tap(Qt::Key_Backspace);
    tap(Qt::Key_Backspace);
    tap(Qt::Key_Backspace);
    EXPECT_EQ(input->height(), heights[2]);
    EXPECT_EQ(input->Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Always at the limit: as high from the start.
    CZQEingabe* full = field(u"MEHRZEILIG"_s);
    full->SetMaxZeilen(3);
    // SetMehrzeiligAlwaysMax gives the limit's height to a still empty memo.
    full->SetMehrzeiligAlwaysMax(true);
    layout();
    EXPECT_EQ(full->height(), heights[2]);
}

// GetScrollBounds tells which edges the control has scrolled to, and the window scrolls on only
// past those edges. A single-line field reports all four; the memo reports top or bottom depending
// on its scroll position.
TEST_F(EingabeTest, TheWindowScrollsOnOnlyWhereTheMemoEnds)
{
    constexpr int every = ZQAtTop | ZQAtLeft | ZQAtBottom | ZQAtRight;
    CZQEingabe* line = field(QString(), u"abc"_s);
    // Eight lines against a limit of 3, so the memo has a scroll range, which the ASSERT_GT below
    // requires.
    CZQEingabe* memo = field(u"MEHRZEILIG"_s, u"1\u008a2\u008a3\u008a4\u008a5\u008a6\u008a7\u008a8"_s);
    memo->SetMaxZeilen(3);
    layout();
    EXPECT_EQ(line->GetScrollBounds(), every);
    QScrollBar* bar = memo->Memo()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    EXPECT_EQ(memo->GetScrollBounds(), ZQAtTop | ZQAtLeft | ZQAtRight);
    bar->setValue(bar->maximum());
    EXPECT_EQ(memo->GetScrollBounds(), ZQAtBottom | ZQAtLeft | ZQAtRight);
    // While the user types in it, the memo holds the wheel.
    focusInto(memo);
    // 0 while focused means no edge is open, so the window gets no scrolling from the memo.
    EXPECT_EQ(memo->GetScrollBounds(), 0);
    EXPECT_EQ(line->GetScrollBounds(), every);
}

// A control around a field that counts how often it is laid out.
class LayoutCounter : public CZQCtrl_Base {
public:
    using CZQCtrl_Base::CZQCtrl_Base;
    int layouts = 0;

protected:
    double ZQ_DoResize() override
    {
        ++layouts;
        double height = 0;
        for (CZQCtrl_Base* child : findChildren<CZQCtrl_Base*>(Qt::FindDirectChildrenOnly))
            height = std::max(height, child->ZQ_Resize(EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite), -1));
        return height;
    }
};

// Typing must not lay out the surrounding control unless the field's height changes. The counter's
// text also shows the default maximums: 1000 - 3 = 997 single-line and 10000 - 3 = 9997 in a memo.
TEST_F(EingabeTest, TypingLaysOutTheWindowOnlyWhenTheFieldChangesItsHeight)
{
    struct Case {
        QString format;
        bool newLineGrows;
    };
    for (const Case& c : {Case{QString(), false}, Case{u"MEHRZEILIG"_s, true}}) {
        SCOPED_TRACE(qPrintable(c.format));
        // outer is not in FFields; deleting it at the end of the round also deletes the field
        // inside it.
        auto* outer = new LayoutCounter(&FWindow);
        outer->ZQ_Frame().Hide();
        outer->show();
        auto* input = new CZQEingabe(outer);
        input->setFocusPolicy(Qt::StrongFocus);
        input->SetZQ_Format(c.format);
        outer->ZQ_Resize(300, -1);
        showWindow();
        input->setFocus(Qt::MouseFocusReason);
        settle();
        // Waits four resize delays, so any deferred layout has run before the counter is read.
        const auto settled = [] { pumpFor(4 * CZQCtrl_Base::ResizeDelayMs); };
        settled();
        const int before = outer->layouts;
        // The counter counts down, and nothing around it moves.
        type(u"abc"_s);
        settled();
        EXPECT_EQ(outer->layouts, before);
        EXPECT_FALSE(input->Counter()->isHidden());
        EXPECT_EQ(input->Counter()->ZQ_Text().GetText(), c.newLineGrows ? u"9997"_s : u"997"_s);
        // In a memo, Enter and "d" add a line and trigger exactly one more layout. In the
        // single-line field they change no height.
        enter();
        type(u"d"_s);
        settled();
        EXPECT_EQ(outer->layouts, before + (c.newLineGrows ? 1 : 0));
        delete outer;
        FReports.clear();
    }
}

// Sixty characters wrap inside a width of 300, so the memo grows although it still holds a single
// block.
TEST_F(EingabeTest, AWordWrappedLineGrowsTheMemoToo)
{
    CZQEingabe* input = field(u"MEHRZEILIG"_s);
    focusInto(input);
    const int oneLine = input->height();
    type(QString(60, u'w'));
    EXPECT_GT(input->height(), oneLine);
    EXPECT_EQ(input->Memo()->blockCount(), 1);
}

TEST_F(EingabeTest, TheWheelStaysWithAFocusedMemo)
{
    // What the memo's viewport could not scroll reaches the memo on its way to the
    // window; the memo keeps it only while the field has the focus.
    CZQEingabe* input = field(u"MEHRZEILIG"_s);
    const auto keptByTheMemo = [&] {
        const QPointF at(5, 5);
        // One notch of upward wheel turn, delivered unaccepted, so isAccepted afterwards shows
        // whether the memo kept the event.
        QWheelEvent wheel(at, input->Memo()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.setAccepted(false);
        QApplication::sendEvent(input->Memo(), &wheel);
        return wheel.isAccepted();
    };
    showWindow();
    EXPECT_FALSE(keptByTheMemo());
    focusInto(input);
    EXPECT_TRUE(keptByTheMemo());
}

// --- query button and counter ----------------------------------------------------------

TEST_F(EingabeTest, TheQueryButtonCommitsThenAsks)
{
    CZQEingabe* input = field(QString(), u"alt"_s);
    QStringList order;
    // Replacing the fixture's callback records only the event names, so their order with QUERY can
    // be compared; FReports stays empty.
    input->OnValueChanged = [&](CZQEingabe*, const QString& event) { order.append(event); };
    input->OnQueryClicked = [&](CZQEingabe*) { order.append(u"QUERY"_s); };
    const int fullWidth = input->Edit()->width();
    input->ZQ_Query_Set(u"IP_32_HELP"_s);
    layout();
    CZQButton* button = input->QueryButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetZQ_Value(), u"{IP_32_HELP}"_s);
    // The button takes 32 from the edit's width and sits directly to its right.
    EXPECT_EQ(input->Edit()->width(), fullWidth - 32);
    EXPECT_EQ(button->geometry().left(), input->Edit()->geometry().right() + 1);
    EXPECT_EQ(button->width(), 32);
    // NoFocus keeps a click on the button from taking the focus away from the edit.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // The picture alone on one line, without a frame, not offered for export.
    EXPECT_TRUE(button->PictureOnly());
    EXPECT_EQ(button->ZQ_Text().GetZeilenBegrenzung(), 1);
    EXPECT_FALSE(button->FrameLook().fill.isValid());
    EXPECT_FALSE(button->FrameLook().border.isValid());
    EXPECT_FALSE(button->ZQ_Text().RK_Export);
    // Shown while the field has the focus only.
    EXPECT_TRUE(button->isHidden());
    focusInto(input);
    EXPECT_FALSE(button->isHidden());

    click(button);
    EXPECT_EQ(order, QStringList{u"QUERY"_s});
    type(u"neu"_s);
    click(button);
    EXPECT_EQ(order, (QStringList{u"QUERY"_s, u"EXIT"_s, u"QUERY"_s}));
    EXPECT_EQ(input->GetZQ_Value(), u"neu"_s);
    // The click left the focus in the field.
    EXPECT_TRUE(input->Edit()->hasFocus());

    // An empty picture name removes the button and gives the edit its full width back.
    input->ZQ_Query_Set(QString());
    layout();
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(input->Edit()->width(), fullWidth);
}

// A query click on an impossible date still sends the query, but only after the display was
// corrected. The failed commit reports nothing.
TEST_F(EingabeTest, TheQueryGoesOutWithTheCorrectedTextShown)
{
    CZQEingabe* input = field(u"DATUM"_s, u"20240101"_s);
    int queries = 0;
    input->OnQueryClicked = [&](CZQEingabe*) { ++queries; };
    input->ZQ_Query_Set(u"IP_32_HELP"_s);
    layout();
    focusInto(input);
    type(u"3102"_s);
    click(input->QueryButton());
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(input->DisplayText(), u"00.00.0000"_s);
    EXPECT_TRUE(FReports.isEmpty());
}

// A multi-line field's query button always shows the return picture and commits like Ctrl+Enter.
// Switching to another format brings the owner's picture back; HTML shows no button and lets the
// memo span the field's inner width.
TEST_F(EingabeTest, TheMultiLineQueryConfirmsTheText)
{
    CZQEingabe* input = field(u"MEHRZEILIG"_s, u"text"_s);
    input->SetNoEnterTabOut(true);
    // Whatever the owner asks for: multi-line shows the return picture.
    input->ZQ_Query_Set(u"IP_32_HELP"_s);
    layout();
    ASSERT_NE(input->QueryButton(), nullptr);
    EXPECT_EQ(input->QueryButton()->GetZQ_Value(), u"{"_s + kReturnBild + u"}"_s);
    input->ZQ_Query_Set(QString());
    EXPECT_EQ(input->QueryButton()->GetZQ_Value(), u"{"_s + kReturnBild + u"}"_s);
    focusInto(input);
    EXPECT_FALSE(input->QueryButton()->isHidden());
    click(input->QueryButton());
    EXPECT_EQ(FReports, QStringList{u"Feld1 ENTER text"_s});

    // Another format takes the owner's wish again; HTML has no query at all.
    input->ZQ_Query_Set(u"IP_32_HELP"_s);
    input->SetZQ_Format(QString());
    EXPECT_EQ(input->QueryButton()->GetZQ_Value(), u"{IP_32_HELP}"_s);
    input->SetZQ_Format(u"HTML"_s);
    layout();
    EXPECT_TRUE(input->QueryButton()->isHidden());
    // 300 is the width layout() gives each field, minus the left and right margins.
    EXPECT_EQ(input->Memo()->width(), 300 - input->contentsMargins().left() - input->contentsMargins().right());
}

// While the field is focused, the counter shows how many characters are left. A maximum of 0 means
// the default: 1000 single-line, 10000 in a memo.
TEST_F(EingabeTest, TheCounterShowsTheRoomLeftWhileFocused)
{
    struct Case {
        QString format;
        int max;
        QString typed;
        bool shown;
        QString count;
    };
    // With a maximum of 3, typing "abcdef" keeps "abc" and the counter shows 0. Formats of fixed
    // length show no counter at all.
    const Case cases[] = {
        {QString(), 10, u"abc"_s, true, u"7"_s},
        {QString(), 0, u"abc"_s, true, u"997"_s},
        {QString(), 3, u"abcdef"_s, true, u"0"_s},
        {u"MEHRZEILIG"_s, 0, u"ab"_s, true, u"9998"_s},
        {u"MEHRZEILIG"_s, 4, u"abcdef"_s, true, u"0"_s},
        // Formats with a fixed length have no counter.
        {u"AAA-000"_s, 0, u"ab"_s, false, QString()},
        {u"PASSWORD"_s, 0, u"ab"_s, false, QString()},
        {u"0.00"_s, 0, u"1"_s, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format + u' ' + QString::number(c.max)));
        CZQEingabe* input = field(c.format);
        input->SetAnzahlMaxZeichen(c.max);
        CZQEingabe* other = field(QString());
        EXPECT_TRUE(input->Counter()->isHidden());
        focusInto(input);
        type(c.typed);
        EXPECT_EQ(input->Counter()->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(input->Counter()->ZQ_Text().GetText(), c.count);
            // The text never outgrows the maximum.
            if (c.count == u"0"_s) {
                EXPECT_EQ(input->DisplayText().size(), c.max);
            }
            // Bottom right, small and grey.
            EXPECT_EQ(input->Counter()->TextAlignment(), Qt::AlignRight | Qt::AlignBottom);
            EXPECT_EQ(input->Counter()->TextColour(), QColor(120, 120, 120));
        }
        other->setFocus(Qt::MouseFocusReason);
        settle();
        EXPECT_TRUE(input->Counter()->isHidden());
        qDeleteAll(FFields);
        FFields.clear();
        FReports.clear();
    }
}

// --- clipboard -------------------------------------------------------------------------

TEST_F(EingabeTest, PastedTextIsMadeFitForTheWire)
{
    struct Case {
        QString format;
        QString clip;
        QString shown;
        bool selected; // else the caret stands at the start
    };
    const Case cases[] = {
        {QString(), u"a\u0001b\u0002c\u0005d"_s, u"abcd"_s, true},
        {u"MEHRZEILIG"_s, u"a\u0003b\nc\u0004"_s, u"ab\r\nc"_s, true},
        // Through the mask: the pasted text fills the positions as far as it fits.
        {u"AAA-000"_s, u"xy\u00027z"_s, u"XY_-000"_s, true},
        // Also into a mask that is full already: what was there moves behind.
        {u"AAA-000"_s, u"xy"_s, u"XY_-000"_s, false},
        {u"DATUM"_s, u"31.12.2024"_s, u"31.12.2024"_s, true},
        {u"#,##0.00"_s, u"12\u000134,5"_s, u"1.234,50"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format));
        CZQEingabe* input = field(c.format);
        focusInto(input);
        // The focus selected the whole text (the memo has none).
        if (!c.selected)
            input->Edit()->setCursorPosition(0);
        QApplication::clipboard()->setText(c.clip);
        tap(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(input->DisplayText(), c.shown);
        // Ctrl+Enter commits a memo and Enter commits a single-line field, so every case ends with
        // at least one report to check for control characters.
        strgEnter();
        enter();
        ASSERT_FALSE(FReports.isEmpty());
        EXPECT_FALSE(FReports.last().contains(QChar(0x0001)));
        qDeleteAll(FFields);
        FFields.clear();
        FReports.clear();
    }
}

// Ctrl+X in a mask copies the whole display, literal included, and leaves the text as it is.
TEST_F(EingabeTest, CuttingInAMaskOnlyCopies)
{
    CZQEingabe* input = field(u"AAA-000"_s, u"ABC123"_s);
    focusInto(input);
    QApplication::clipboard()->clear();
    tap(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"ABC-123"_s);
    EXPECT_EQ(input->DisplayText(), u"ABC-123"_s);
}

// --- hints and looks -------------------------------------------------------------------

TEST_F(EingabeTest, CapsLockReplacesTheTooltipInPasswordAndNumberFields)
{
    struct Case {
        QString format;
        QString hint; // empty: no Caps Lock hint
    };
    const Case cases[] = {
        {u"PASSWORD"_s, u"Das Kennwort wird eventuell falsch eingegeben, wenn die Feststelltaste aktiviert ist."
                        u"\r\n\r\nSie sollten die Feststelltaste deaktivieren, bevor Sie ein Kennwort eingeben."_s},
        {u"#,##0"_s, u"Deaktivieren Sie die Feststelltaste, falls Sie Probleme bei der Zifferneingabe haben "
                     u"und/oder die Ziffern nicht über den Ziffernblock eingeben."_s},
        {QString(), QString()},
        {u"AAA"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.format));
        CZQEingabe* input = field(c.format);
        input->ZQ_Tooltip().SetText(u"Eigener Text"_s);
        input->ZQ_Tooltip().SetHinweis(u"Eigener Hinweis"_s);
        focusInto(input);
        // Caps Lock goes on: its press comes without the Lock state, its release with.
        key(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, QString(), 0);
        key(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier, QString(), kLockMask);
        if (c.hint.isEmpty()) {
            EXPECT_EQ(input->ZQ_Tooltip().GetText(), u"Eigener Text"_s);
        } else {
            EXPECT_EQ(input->ZQ_Tooltip().GetText(), u"Feststelltaste (Capslock) ist aktiviert"_s);
            EXPECT_EQ(input->ZQ_Tooltip().GetHinweis(), c.hint);
        }
        // And off again: the own tooltip is back.
        key(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, QString(), kLockMask);
        key(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier, QString(), kLockMask);
        EXPECT_EQ(input->ZQ_Tooltip().GetText(), u"Eigener Text"_s);
        EXPECT_EQ(input->ZQ_Tooltip().GetHinweis(), u"Eigener Hinweis"_s);
        qDeleteAll(FFields);
        FFields.clear();
    }
}

// A field without a tooltip of its own gets an empty one back after the Caps Lock warning.
TEST_F(EingabeTest, AnEmptyTooltipComesBackEmpty)
{
    CZQEingabe* input = field(u"PASSWORD"_s);
    focusInto(input);
    key(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, QString(), 0);
    key(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier, QString(), kLockMask);
    ASSERT_FALSE(input->ZQ_Tooltip().GetText().isEmpty());
    // A key typed with the Lock state off tells that Caps Lock went off meanwhile; the
    // next focus entry restores.
    type(u"a"_s);
    CZQEingabe* other = field(QString());
    other->setFocus(Qt::MouseFocusReason);
    settle();
    focusInto(input);
    EXPECT_TRUE(input->ZQ_Tooltip().GetText().isEmpty());
    EXPECT_TRUE(input->ZQ_Tooltip().GetHinweis().isEmpty());
}

// As long as FStrgEnterBenutzt is false, a focused memo replaces its tooltip with the Ctrl+Enter
// hint. One Ctrl+Enter in any field brings back its own tooltip and ends the hint for every field.
TEST_F(EingabeTest, MultiLineTeachesCtrlEnterUntilItIsUsed)
{
    ZQEingabe_TestAccess::ForgetStrgEnter();
    CZQEingabe* first = field(u"MEHRZEILIG"_s);
    first->SetNoEnterTabOut(true);
    first->ZQ_Tooltip().SetText(u"Notiz"_s);
    CZQEingabe* second = field(u"MEHRZEILIG"_s);
    focusInto(first);
    EXPECT_EQ(first->ZQ_Tooltip().GetText(), u"Eingabe bestätigen (neu ab Version 1.5.12)"_s);
    EXPECT_EQ(first->ZQ_Tooltip().GetHinweis(),
              u"Verwenden Sie die Tastenkombination \"STRG+Enter\", um die Eingabe direkt mit der Tastatur zu "
              u"bestätigen."_s);
    strgEnter();
    EXPECT_EQ(first->ZQ_Tooltip().GetText(), u"Notiz"_s);
    // Learnt for the whole program.
    focusInto(second);
    // The second memo has no tooltip of its own, so after the hint ends its text is empty.
    EXPECT_TRUE(second->ZQ_Tooltip().GetText().isEmpty());
}

// Compares exact pixel colours of the grabbed field: its centre before and after focusing, and its
// left edge while focused.
TEST_F(EingabeTest, TheFocusedFieldShowsTheFocusFill)
{
    CZQEingabe* input = field(QString());
    showWindow();
    const auto middle = [&] {
        const QImage image = input->grab().toImage();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    EXPECT_EQ(middle(), QColor(255, 255, 255));
    focusInto(input);
    EXPECT_EQ(middle(), QColor(201, 245, 241));
    const QImage image = input->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, image.height() / 2)), QColor(34, 187, 170));
}

// The colour set by SetZQ_TextFarbe, here red 200, applies after ZQ_ApplyPendingChanges and only
// while the field has no focus; focused, the text is black.
TEST_F(EingabeTest, TheOwnTextColourHoldsOutsideTheFocusOnly)
{
    CZQEingabe* input = field(u"MEHRZEILIG"_s);
    input->SetZQ_TextFarbe(u"200 0 0"_s);
    ZQ_ApplyPendingChanges();
    EXPECT_EQ(input->Memo()->palette().color(QPalette::Text), QColor(200, 0, 0));
    focusInto(input);
    EXPECT_EQ(input->Memo()->palette().color(QPalette::Text), QColor(0, 0, 0));
}

// A scale of 2 doubles both editors' font size and their pixel width. Layout stays in layout
// units: 300 minus the padding on both sides, times 2. Scale 1 restores the original font and
// height exactly.
TEST_F(EingabeTest, ZoomedContentScalesTheEditors)
{
    CZQEingabe* input = field(QString(), u"text"_s);
    const int height = input->Edit()->height();
    const int padding = input->contentsMargins().left();
    const double size = QApplication::font().pointSizeF();
    input->ZQ_SetScale(2);
    input->ZQ_Resize(300, -1);
    EXPECT_DOUBLE_EQ(input->Edit()->font().pointSizeF(), 2 * size);
    EXPECT_DOUBLE_EQ(input->Memo()->font().pointSizeF(), 2 * size);
    EXPECT_GT(input->Edit()->height(), 1.5 * height);
    // Laid out in layout units, shown twice as large.
    EXPECT_EQ(input->Edit()->width(), 2 * (300 - 2 * padding));
    input->ZQ_SetScale(1);
    input->ZQ_Resize(300, -1);
    EXPECT_DOUBLE_EQ(input->Edit()->font().pointSizeF(), size);
    EXPECT_EQ(input->Edit()->height(), height);
}

// The locale taken from the system must yield two different separators, and its decimal separator
// must match QLocale::system().
TEST_F(EingabeTest, TheLocaleOfTheSystemGivesTwoDifferentSeparators)
{
    const RZQEingabeLocale locale = ZQEingabe_SystemLocale();
    EXPECT_NE(locale.dezimal, locale.tausend);
    EXPECT_EQ(QString(locale.dezimal), QLocale::system().decimalPoint());
}

} // namespace
