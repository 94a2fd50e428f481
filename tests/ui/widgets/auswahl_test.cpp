/*
 * Tests the choice control CZQAuswahl in a 400×600 host with the German texts loaded. It checks
 * what the query button shows for a value, which keys a choice reports through ZQ_OnValueChanged,
 * and when the list takes the button's place. It also checks how the list and its search field
 * size and filter, and when the server search callback fires on the driven clock. Each test sets
 * data, display mode and value, then calls layout(); visibility and heights hold only after that
 * call. Search text goes in through typeInSearch, so the control sees a user edit.
 */
#include "ui/widgets/auswahl.h"

#include "core/diagnostics/language.h"
#include "protocol/wire.h"
#include "tests/support/builtinstyles.h"
#include "tests/support/drivenclock.h"
#include "tests/support/qtprint.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Entry separator: every entry, the last one too, ends with it.
const QChar E = wire::ListEntrySep;
// Separates an entry's key from its text; an entry without it, as in "Apfel" + E, has no key.
const QChar K = wire::ListKeySep;

// A header row with the text "Obst", then the keyed rows a → Apfel and b → Banane.
const QString kObst = u"*AC_HEADER*"_s + K + u"Obst"_s + E + u"a"_s + K + u"Apfel"_s + E + u"b"_s + K + u"Banane"_s + E;

class AuswahlTest : public BuiltInStyleTest {
protected:
    // The German language is loaded before the control is built, so captions such as "Unbekannter
    // Eintrag 'x'" compare as written.
    void SetUp() override
    {
        BuiltInStyleTest::SetUp();
        ZQSprache_Laden(u"de"_s);
        FHost.resize(400, 600);
        FAuswahl = new CZQAuswahl(&FHost);
        // The sub-controls take their names from this one, as the checks on "W1_obst_querybt" and
        // "W1_obst_liste" show.
        FAuswahl->setObjectName(u"W1_obst"_s);
        // Collects every reported value in order, the empty "no value" too.
        FAuswahl->ZQ_OnValueChanged = [this](CZQAuswahl*, const QString& value) { FReported.append(value); };
        FHost.show();
    }
    // Sizes the control as a parent would: ZQ_Resize gives the height needed at a width of 400,
    // and ZQ_SetSize applies it. processEvents lets visibility and geometry settle before the
    // checks.
    void layout()
    {
        ZQ_ApplyPendingChanges();
        const double h = FAuswahl->ZQ_Resize(400, -1);
        FAuswahl->ZQ_SetSize(400, h);
        QApplication::processEvents();
    }
    void typeInSearch(const QString& text)
    {
        // setText alone does not emit textEdited, which Qt sends only for user edits, so the
        // signal is emitted by hand.
        FAuswahl->SuchFeld()->setText(text);
        Q_EMIT FAuswahl->SuchFeld()->textEdited(text);
    }
    // Only a release is sent; the test below shows that Down takes effect on its release in the
    // search field.
    void releaseInSearch(int key)
    {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(FAuswahl->SuchFeld(), &release);
    }

    QWidget FHost;
    // A child of FHost, which frees it.
    CZQAuswahl* FAuswahl = nullptr;
    QStringList FReported;
};

TEST_F(AuswahlTest, TheQueryButtonShowsTheChoiceOrTheQueryText)
{
    struct Case {
        const char* name;
        QString data;
        QString value;
        QString caption;
        QString bild;
    };
    // The fifth case begins with an empty-keyed entry: a query header whose "{IP_X}" prefix
    // becomes the image and whose rest becomes the caption.
    const Case cases[] = {
        {"with keys", kObst, u"b"_s, u"Banane"_s, QString()},
        {"without keys", u"Apfel"_s + E + u"Banane"_s + E, u"Apfel"_s, u"Apfel"_s, QString()},
        {"unknown", kObst, u"x"_s, u"Unbekannter Eintrag 'x'"_s, QString()},
        {"nothing chosen", kObst, QString(), u"Auswahlliste anzeigen"_s, u"IP_32_LIST"_s},
        {"nothing chosen under a query header", K + u"{IP_X}Bitte wählen"_s + E + kObst, QString(), u"Bitte wählen"_s,
         u"IP_X"_s},
    };
    // The same control serves every case, so each case sets both data and value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FAuswahl->SetZQ_Data(c.data);
        FAuswahl->SetZQ_Value(c.value);
        layout();
        EXPECT_TRUE(FAuswahl->QueryButton()->isVisible());
        EXPECT_EQ(FAuswahl->QueryButton()->ZQ_Text().GetText(), c.caption);
        EXPECT_EQ(FAuswahl->QueryButton()->ZQ_Bild().GetBild(), c.bild);
        EXPECT_EQ(FAuswahl->QueryButton()->objectName(), u"W1_obst_querybt"_s);
    }
}

TEST_F(AuswahlTest, ChoosingReportsTheKeyAndAutoResetKeepsNoValue)
{
    // The leading empty-keyed entry is a query header; it gives the list a "no value" row.
    FAuswahl->SetZQ_Data(K + u"Bitte wählen"_s + E + kObst);
    FAuswahl->SetZQ_AuswahlAnzeige(u"LISTE"_s);
    layout();
    FAuswahl->Waehle(u"a"_s);
    EXPECT_EQ(FAuswahl->GetZQ_Value(), u"a"_s);
    // Headers and "nothing found" are no choice; "no value" is the empty one.
    FAuswahl->Waehle(AuswahlHeaderKey);
    FAuswahl->Waehle(AuswahlNoResultsKey);
    // A key with a trailing control character is not the key "a": nothing more is reported.
    FAuswahl->Waehle(u"a"_s + QChar(1));
    FAuswahl->Waehle(AuswahlNoValueKey);
    EXPECT_EQ(FReported, (QStringList{u"a"_s, QString()}));
    EXPECT_TRUE(FAuswahl->GetZQ_Value().isEmpty());

    // With AutoReset a choice is still reported, but the value falls back to empty.
    FAuswahl->Einstellungen().AutoReset = true;
    FAuswahl->Waehle(u"b"_s);
    EXPECT_EQ(FReported.last(), u"b"_s);
    EXPECT_TRUE(FAuswahl->GetZQ_Value().isEmpty());
}

TEST_F(AuswahlTest, AutomaticDisplayShowsTheListUntilSomethingIsChosen)
{
    FAuswahl->SetZQ_Data(kObst);
    FAuswahl->SetZQ_AuswahlAnzeige(u"AUTO"_s);
    layout();
    ASSERT_NE(FAuswahl->Liste(), nullptr);
    EXPECT_TRUE(FAuswahl->Liste()->isVisible());
    EXPECT_FALSE(FAuswahl->QueryButton()->isVisible());
    EXPECT_EQ(FAuswahl->Liste()->objectName(), u"W1_obst_liste"_s);
    // Choosing ends the automatic list; only the next layout() shows the button in its place.
    FAuswahl->Waehle(u"b"_s);
    layout();
    EXPECT_FALSE(FAuswahl->Liste()->isVisible());
    EXPECT_TRUE(FAuswahl->QueryButton()->isVisible());
    EXPECT_EQ(FAuswahl->QueryButton()->ZQ_Text().GetText(), u"Banane"_s);
}

TEST_F(AuswahlTest, TheListIsAsHighAsItsRowsAndItsSearchFieldFiltersThem)
{
    FAuswahl->SetZQ_Data(kObst);
    FAuswahl->SetZQ_AuswahlAnzeige(u"LISTE"_s);
    FAuswahl->SetZQ_Value(u"b"_s);
    layout();
    TListView_Wrapper* list = FAuswahl->Liste();
    EXPECT_FALSE(FAuswahl->ZQ_Suche_Sichtbar());
    // With three rows, the header included, the list is exactly as high as its rows and needs no
    // search field.
    EXPECT_EQ(list->height(), list->ZeilenHoehe());
    EXPECT_EQ(list->KeyOf(list->Markiert()), u"b"_s);

    FAuswahl->SetSucheImmerSichtbar(true);
    layout();
    ASSERT_TRUE(FAuswahl->ZQ_Suche_Sichtbar());
    EXPECT_EQ(FAuswahl->height(), FAuswahl->ZQ_Frame_Rand() + FAuswahl->SuchFeld()->height() + list->ZeilenHoehe());
    typeInSearch(u"apf"_s);
    layout();
    EXPECT_EQ(list->Filter()->rowCount(), 1);
    // The only row left is "a", but the marked "b" is filtered out, so nothing stays marked.
    EXPECT_EQ(list->Markiert(), -1);
    // Down from the search field moves into the list with its row marked.
    releaseInSearch(Qt::Key_Down);
    EXPECT_EQ(list->KeyOf(list->Markiert()), u"a"_s);
}

TEST_F(AuswahlTest, TheSearchFieldOfAListTooLongForItsRoomStaysWhileItFilters)
{
    QString rows;
    // Keys run k0 to k39 with texts "Eintrag 0" to "Eintrag 39".
    for (int i = 0; i < 40; ++i)
        rows += u"k"_s + QString::number(i) + K + u"Eintrag "_s + QString::number(i) + E;
    FAuswahl->SetZQ_Data(rows);
    FAuswahl->SetZQ_AuswahlAnzeige(u"LISTE"_s);
    FAuswahl->Einstellungen().MaxHoehe = true; // 80 % of the window's 600
    layout();
    ASSERT_TRUE(FAuswahl->ZQ_Suche_Sichtbar());
    EXPECT_LE(FAuswahl->height(), 480);
    typeInSearch(u"eintrag 3"_s);
    layout();
    EXPECT_EQ(FAuswahl->Liste()->Filter()->rowCount(), 13); // 3, 13, 23, 30 to 39
    EXPECT_TRUE(FAuswahl->ZQ_Suche_Sichtbar());
    EXPECT_EQ(FAuswahl->ZQ_Suche_Text(), u"eintrag 3"_s);
    // A value set meanwhile that the filter shows keeps the filter; one it hides ends it.
    FAuswahl->SetZQ_Value(u"k31"_s);
    layout();
    EXPECT_EQ(FAuswahl->Liste()->Filter()->rowCount(), 13);
    FAuswahl->SetZQ_Value(u"k5"_s);
    layout();
    // k5 does not match "eintrag 3", so the filter ends: all 40 rows show again and k5 is marked.
    EXPECT_EQ(FAuswahl->Liste()->Filter()->rowCount(), 40);
    EXPECT_EQ(FAuswahl->Liste()->KeyOf(FAuswahl->Liste()->Markiert()), u"k5"_s);

    // The list scrolls inside its room: the window takes the wheel only at its ends.
    QScrollBar* bar = FAuswahl->Liste()->verticalScrollBar();
    bar->setValue(bar->minimum());
    // At the list's top only the top bound is reported, so the window leaves the wheel to the
    // list.
    EXPECT_EQ(FAuswahl->GetScrollBounds() & (ZQAtTop | ZQAtBottom), int(ZQAtTop));
    bar->setValue(bar->maximum());
    EXPECT_EQ(FAuswahl->GetScrollBounds() & (ZQAtTop | ZQAtBottom), int(ZQAtBottom));
    // With no display mode the list is not shown, and the control reports every edge as reached.
    FAuswahl->SetZQ_AuswahlAnzeige(QString());
    layout();
    EXPECT_EQ(FAuswahl->GetScrollBounds(), ZQAtTop | ZQAtLeft | ZQAtBottom | ZQAtRight);
}

TEST_F(AuswahlTest, TheServerSearchGoesAfterASecondOrSoonerAfterAKeyAndTheListWaitsForItsRows)
{
    // Time advances only through clock->Advance, so the waits below are exact.
    DrivenClock clock;
    QStringList searches;
    FAuswahl->SetZQ_Data(kObst);
    FAuswahl->SetZQ_AuswahlAnzeige(u"LISTE"_s);
    FAuswahl->SetZQ_OnSearchChanged([&](CZQAuswahl*, const QString& text) { searches.append(text); });
    layout();
    EXPECT_TRUE(FAuswahl->Snap_AuswahlPopUp());
    const int full = FAuswahl->height();
    typeInSearch(u"ba"_s);
    layout();
    // Only the search field while the rows are asked for; nothing is filtered here.
    EXPECT_LT(FAuswahl->height(), full);
    EXPECT_EQ(FAuswahl->Liste()->Filter()->rowCount(), 3);
    clock->Advance(999);
    EXPECT_TRUE(searches.isEmpty());
    // The search goes out at exactly 1000 ms after the edit: 999 + 1.
    clock->Advance(1);
    EXPECT_EQ(searches, QStringList{u"ba"_s});

    // A released key shortens the wait; the text loses what would break the event.
    typeInSearch(u"ban"_s + QChar(2));
    releaseInSearch(Qt::Key_N);
    clock->Advance(400);
    // The released key brought the search within 400 ms, and QChar(2) was stripped from the text
    // sent.
    EXPECT_EQ(searches, (QStringList{u"ba"_s, u"ban"_s}));

    // The server's answer replaces the data; the list regrows to frame, search field and its
    // single row.
    FAuswahl->SetZQ_Data(u"b"_s + K + u"Banane"_s + E);
    layout();
    EXPECT_EQ(FAuswahl->Liste()->Filter()->rowCount(), 1);
    EXPECT_EQ(FAuswahl->height(),
              FAuswahl->ZQ_Frame_Rand() + FAuswahl->SuchFeld()->height() + FAuswahl->Liste()->ZeilenHoehe());
}

} // namespace
