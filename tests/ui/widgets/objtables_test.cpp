// The controller's three tables, row by row: every object command, every object type
// and every change key is reachable and behaves as its row says.

#include "core/diagnostics/jumphistory.h"
#include "core/tasks/tasks.h"
#include "core/threading/mainthread.h"
#include "protocol/wire.h"
#include "tests/support/objctrlfixture.h"
#include "ui/model/objoptions.h"
#include "ui/widgets/auswahl.h"
#include "ui/widgets/button.h"
#include "ui/widgets/objchangekeys.h"
#include "ui/widgets/objcommandrouter.h"
#include "ui/widgets/objfactory.h"
#include "ui/widgets/picture.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds to the controller fixture the two windows every test here starts from and a shorthand for
// OBJEKT_ERSTELLEN; call, reports, object and pumpFor come from the fixture.
class ObjTablesTest : public ObjCtrlFixture {
protected:
    // A window of rows ("W") or of fixed coordinates ("K"), not shown.
    void makeWindows()
    {
        // An ASSERT inside this void helper only leaves the helper, so a failed window creation
        // still lets the calling test run on. The row window gets an empty third item, the
        // coordinate window "FIXKOORD".
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"K"_s, u"T"_s, u"FIXKOORD"_s}), u"OK"_s);
    }
    // Items are window, type and name, then the type's own items, which the tests append as their
    // rest.
    QString create(const QStringList& d) { return call(u"OBJEKT_ERSTELLEN"_s, d); }
};

// Works on any row type through a pointer to its QStringView member. It reports each name already
// seen, so a name listed three times fails twice. It runs before the Find checks, because Find
// returning the very row only proves something when no earlier row shares its name.
template <typename Row> void expectUniqueNames(std::span<const Row> rows, QStringView Row::*name)
{
    QSet<QString> seen;
    for (const Row& row : rows) {
        const QString text = (row.*name).toString();
        EXPECT_FALSE(seen.contains(text)) << qPrintable(text);
        seen.insert(text);
    }
}

// For each command row: its prefix, that Find returns that same row, that the command is known,
// that the keep-alive resets match the row's flag, and that the hand-off matches its MainThread
// flag.
TEST_F(ObjTablesTest, EveryObjectCommandRunsWhereItsRowSays)
{
    expectUniqueNames(CZQObjCommandRouter::Table(), &ZQObjCommandRow::name);
    makeWindows();
    for (const ZQObjCommandRow& row : CZQObjCommandRouter::Table()) {
        const QString name = row.name.toString();
        SCOPED_TRACE(qPrintable(name));
        EXPECT_TRUE(name.startsWith(u"FENSTER_"_s) || name.startsWith(u"OBJEKT_"_s) ||
                    name.startsWith(u"OBJEKTCTRL_"_s));
        EXPECT_EQ(CZQObjCommandRouter::Find(name), &row);
        // Only the difference over this one call counts, so resets from earlier rows do not spill
        // over.
        const int resetsBefore = FKeepAliveResets;
        // Every command gets the same three items. Any reply passes except the "not defined" one,
        // so a command that rejects these items as wrong still counts as reachable.
        const QString reply = call(name, {u"W"_s, u"x"_s, QString()});
        EXPECT_FALSE(reply.contains(u"nicht definiert!"_s)) << qPrintable(reply);
        EXPECT_EQ(FKeepAliveResets - resetsBefore, row.Has(ZQObjCommandRow::ResetsKeepAlive) ? 1 : 0);
        // The main-thread commands run inside the one hand-off named after them (its
        // leaving is the newest entry of the history).
        const QString handOff = u"*S*CZQObjCtrl.TCPFunctions|"_s + name;
        // The expected trace is the fixed prefix joined to the command name by '|', for example
        // "*S*CZQObjCtrl.TCPFunctions|FENSTER_ANZEIGEN". It must appear exactly when the row
        // carries MainThread.
        EXPECT_EQ(ZQJumpH_DumpThread(u"GLOBAL"_s, false, true).contains(handOff), row.Has(ZQObjCommandRow::MainThread));
    }
    // Unknown names of the three prefixes are answered inside the same hand-off.
    EXPECT_EQ(call(u"FENSTER_GIBTS_NICHT"_s, {QString()}),
              u"FEHLER:Objekt-Steuerungsbefehl 'FENSTER_GIBTS_NICHT' nicht definiert!"_s);
    EXPECT_TRUE(
        ZQJumpH_DumpThread(u"GLOBAL"_s, false, true).contains(u"*S*CZQObjCtrl.TCPFunctions|FENSTER_GIBTS_NICHT"_s));
}

// Taking the busy slot first means the task's hand-off can never run; ZQTask_SetEnde then ends the
// task while it waits.
TEST_F(ObjTablesTest, ADroppedHandOffSaysTheSessionEndsNotThatTheCommandIsUnknown)
{
    makeWindows();
    // The hand-off slot is taken and the task is told to end while it waits for it, as
    // when the program ends under an exchange: the hand-off is dropped.
    ASSERT_TRUE(ZQTask_TryTakeSyncBusy());
    struct Case {
        QString command;
        QString reply;
    };
    // A known command whose hand-off is dropped reports that the session ends. An unknown name
    // still gets its "not defined" reply.
    const Case cases[] = {
        {u"FENSTER_ANZEIGEN"_s, u"FEHLER:Session wird beendet!"_s},
        {u"FENSTER_GIBTS_NICHT"_s, u"FEHLER:Objekt-Steuerungsbefehl 'FENSTER_GIBTS_NICHT' nicht definiert!"_s},
    };
    for (const Case& c : cases) {
        QString reply;
        // The lambda writes the local reply by reference; it is read only after ZQTask_Warten
        // confirms the task finished.
        ZQTaskRef task = ZQTask_NeuerTask(
            u"Test.Dropped"_s, [&] { reply = FCtrl->TCPFunctions(c.command, {u"W"_s}); }, {}, true, 0);
        // Gives the task time to reach its wait before it is told to end.
        pumpFor(50);
        ZQTask_SetEnde(task);
        ASSERT_TRUE(ZQTask_Warten(task, 5000));
        EXPECT_EQ(reply, c.reply) << qPrintable(c.command);
    }
    // Frees the slot taken above so later tests can hand off again.
    ZQTask_ReleaseSyncBusy();
}

// Each type row is created in both windows. Marks are first created without their container and
// then with it. Each row must have a case below; extra cases that match no row are never checked.
TEST_F(ObjTablesTest, EveryObjectTypeIsMadeWhereItsRowAllows)
{
    expectUniqueNames(CZQObjFactory::Types(), &ZQObjTypeRow::name);
    struct Expect {
        QString type;
        // Appended after window, type and name, in the order OBJEKT_ERSTELLEN expects for that
        // type.
        QStringList rest;  // items 3 and following
        QString opener;    // the container the type needs open, made first
        bool makesControl; // a named control results (else a mark acted on its container)
    };
    // The grid marks open against ELEMENTGRUPPE too, not against GRID.
    const QString group = u"ELEMENTGRUPPE"_s;
    const QList<Expect> expects = {
        {u"GRUPPE"_s, {}, {}, false},
        {u"GRUPPEBOX"_s, {QString(), u"Box"_s, u"1"_s}, {}, true},
        {u"GRUPPEBOX_ENDE"_s, {}, u"GRUPPEBOX"_s, false},
        {u"VERTGRUPPE"_s, {QString()}, {}, true},
        {u"VERTGRUPPEBOX"_s, {QString(), u"Box"_s, u"1"_s}, {}, true},
        {u"VERTGRUPPE_ENDE"_s, {}, u"VERTGRUPPE"_s, false},
        {u"VERTGRUPPEBOX_ENDE"_s, {}, u"VERTGRUPPEBOX"_s, false},
        {u"ELEMENTGRUPPE"_s, {u"2"_s, QString(), QString()}, {}, true},
        {u"ELEMENTGRUPPE_NEUE_ZEILE"_s, {u"x;y;"_s}, group, false},
        {u"GRID"_s, {QString(), u"ROWS=2;COLUMNS=2;"_s}, {}, true},
        {u"GRIDBOX"_s, {u"1"_s, u"Tabelle"_s, QString(), u"ROWS=2;COLUMNS=2;"_s}, {}, true},
        {u"GRID_ZEILE_DEF"_s, {u"x;y;"_s, u"0"_s}, group, false},
        {u"GRID_ENDE"_s, {}, group, false},
        {u"ELEMENTGRUPPE_ENDE"_s, {}, group, false},
        {u"TEXT"_s, {u"Text"_s}, {}, true},
        {u"TITEL"_s, {u"Titel"_s}, {}, true},
        {u"TEXT_FELD"_s, {u"Feld"_s}, {}, true},
        {u"BUTTON"_s, {QString(), u"Knopf"_s}, {}, true},
        {u"EINGABE"_s, {u"1"_s}, {}, true},
        {u"EINGABE_PW"_s, {u"geheim"_s}, {}, true},
        {u"EINGABE_FELD"_s, {u"a"_s}, {}, true},
        {u"BILD"_s, {u"IP_32_HELP"_s, QString()}, {}, true},
        {u"SWITCH"_s, {u"An"_s, QString(), QString(), QString(), QString(), u"J"_s}, {}, true},
        {u"KOORD_LAYOUT"_s, {u"1"_s, u"2"_s, u"30"_s, u"40"_s}, {}, true},
        {u"AUSWAHL"_s, {u"b"_s, u"a\u009CApfel\u009Bb\u009CBanane\u009B"_s, u"ART=LISTE;"_s}, {}, true},
    };
    // Linear search, first match wins.
    const auto expectOf = [&expects](const QString& type) -> const Expect* {
        for (const Expect& e : expects)
            if (e.type == type)
                return &e;
        return nullptr;
    };
    // The opener is created with its own case's items, or with none if it has no case.
    const auto openerRest = [&expectOf](const QString& opener) {
        const Expect* e = expectOf(opener);
        return e ? e->rest : QStringList();
    };
    makeWindows();
    // Each creation gets a fresh name: GRUPPE becomes o1 in W and o2 in K, the next type o3 and
    // o4, and so on.
    int n = 0;
    for (const ZQObjTypeRow& row : CZQObjFactory::Types()) {
        const QString type = row.name.toString();
        SCOPED_TRACE(qPrintable(type));
        EXPECT_EQ(CZQObjFactory::Find(type), &row);
        const Expect* e = expectOf(type);
        ASSERT_NE(e, nullptr) << "a type row without its case here";
        // An opener is expected exactly for NeedsOpenGrid rows and for "_ENDE" marks. For example,
        // GRUPPE has neither, so its empty opener matches false.
        EXPECT_EQ(!e->opener.isEmpty(), row.Has(ZQObjTypeRow::NeedsOpenGrid) || e->type.endsWith(u"_ENDE"_s));
        for (const QString& window : {u"W"_s, u"K"_s}) {
            const bool flow = window == u"W"_s;
            const QString name = u"o"_s + QString::number(++n);
            // A mark without its open container makes nothing.
            if (!e->opener.isEmpty()) {
                // The reply stays "OK"; the only sign of the missing container is one added
                // report.
                const qsizetype before = reports().size();
                EXPECT_EQ(create(QStringList{window, type, name} + e->rest), u"OK"_s);
                EXPECT_EQ(reports().size(), before + 1);
                // Only the row window opens the container; in K the mark is then tried again still
                // without one.
                if (flow) {
                    ASSERT_EQ(create(QStringList{window, e->opener, name + u"_open"_s} + openerRest(e->opener)),
                              u"OK"_s);
                }
            }
            const qsizetype before = reports().size();
            EXPECT_EQ(create(QStringList{window, type, name} + e->rest), u"OK"_s);
            // In W everything is made. In K only rows without NeedsFlow are made, and each refused
            // one adds exactly one report.
            const bool made = flow || !row.Has(ZQObjTypeRow::NeedsFlow);
            EXPECT_EQ(reports().size(), before + (made ? 0 : 1)) << qPrintable(window);
            // A made type that still reported shows that report's text as the failure.
            if (made && reports().size() > before) {
                ADD_FAILURE() << qPrintable(reports().last().text);
            }
            // Controls are named "<window>_<name>", for example "W_o1". Marks and refused types
            // leave no such object.
            EXPECT_EQ(object<QWidget>(window + u'_' + name) != nullptr, made && e->makesControl) << qPrintable(window);
            // Whatever stays open would take the next type's control.
            create({window, u"GRUPPEBOX_ENDE"_s, u"-"_s});
            create({window, u"VERTGRUPPE_ENDE"_s, u"-"_s});
            create({window, u"GRID_ENDE"_s, u"-"_s});
        }
    }
    // Lookup is exact and case-sensitive: a prefix of "EINGABE_FELD" and a lower-case "text" are
    // both unknown.
    EXPECT_EQ(CZQObjFactory::Find(u"EINGABE_FEL"), nullptr);
    EXPECT_EQ(CZQObjFactory::Find(u"text"), nullptr);
}

// Each change key row is sent to a button, a picture and a selection. The target either applies
// it, reports it as not defined for that object, or (for the AC keys) answers with a type error.
TEST_F(ObjTablesTest, EveryChangeKeyReachesItsSetter)
{
    expectUniqueNames(ZQChangeKeys(), &ZQChangeKeyRow::key);
    struct Expect {
        QString key;
        QString value;
        bool onButton;    // a button takes it
        bool onPicture;   // a picture takes it
        bool onSelection; // a selection control takes it
        bool throws;      // a type error for every control but the selection
    };
    const QList<Expect> expects = {
        {u"INHALT"_s, u"Neu"_s, true, false, true, false},
        {u"BILD"_s, u"IP_32_LIST"_s, true, true, false, false},
        {u"TEXTFARBE"_s, u"255 0 0"_s, true, false, false, false},
        {u"BACKFARBE"_s, u"0 0 255"_s, true, true, true, false},
        {u"BADGE"_s, u"7"_s, true, false, false, false},
        {u"AC_WERTE"_s, u"a|"_s, false, false, true, true},
        {u"AC_EINTRAG"_s, u"a\u009CApfel|"_s, false, false, true, true},
    };
    makeWindows();
    ASSERT_EQ(create({u"W"_s, u"BUTTON"_s, u"b"_s, QString(), u"Knopf"_s}), u"OK"_s);
    ASSERT_EQ(create({u"W"_s, u"BILD"_s, u"p"_s, u"IP_32_HELP"_s, QString()}), u"OK"_s);
    // The selection starts with a single entry "x", which the AC keys later replace.
    ASSERT_EQ(create({u"W"_s, u"AUSWAHL"_s, u"s"_s, QString(), u"x|"_s, QString()}), u"OK"_s);
    auto* button = object<CZQButton>(u"W_b"_s);
    auto* picture = object<CZQBild>(u"W_p"_s);
    auto* selection = object<CZQAuswahl>(u"W_s"_s);
    ASSERT_TRUE(button && picture && selection);
    for (const ZQChangeKeyRow& row : ZQChangeKeys()) {
        const QString key = row.key.toString();
        SCOPED_TRACE(qPrintable(key));
        // Find returns the table row itself, not a copy.
        EXPECT_EQ(ZQChangeKey_Find(key), &row);
        const Expect* e = nullptr;
        for (const Expect& x : expects)
            if (x.key == key)
                e = &x;
        ASSERT_NE(e, nullptr) << "a key row without its case here";
        const struct {
            const char* name;
            bool takes;
        } targets[] = {{"b", e->onButton}, {"p", e->onPicture}, {"s", e->onSelection}};
        for (const auto& t : targets) {
            const qsizetype before = reports().size();
            // One key/value entry, joined by '~' as the third item of OBJEKT_AENDERN.
            const QString entry = key + wire::KeyValueSep + e->value;
            const QString reply =
                call(u"OBJEKT_AENDERN"_s, {u"W"_s, QString::fromLatin1(t.name), wire::JoinFields({entry}, u'~')});
            // Throwing keys on a target that does not take them get no report check; the error
            // reply is all that is asserted.
            if (e->throws && !t.takes) {
                EXPECT_TRUE(reply.startsWith(u"FEHLER:Ungültige Typumwandlung"_s)) << qPrintable(reply);
                continue;
            }
            EXPECT_EQ(reply, u"OK"_s);
            // A target that takes the key adds no report; any other target adds exactly one.
            EXPECT_EQ(reports().size(), before + (t.takes ? 0 : 1)) << t.name;
            if (!t.takes && reports().size() > before) {
                EXPECT_TRUE(reports().last().text.contains(u"-Setzen für Obj nicht definiert: "_s));
            }
        }
    }
    // These checks look at the state after all rows ran, so a later key that overwrote INHALT or
    // BADGE would show here.
    EXPECT_EQ(button->ZQ_Text().GetText(), u"Neu"_s);
    EXPECT_EQ(button->Badge()->ShownText(), u"7"_s);
    EXPECT_EQ(selection->GetZQ_Value(), u"Neu"_s);
    // "AC_WERTE" made the entry "a"; "AC_EINTRAG" replaced it by key.
    EXPECT_EQ(selection->ZQ_Data(), u"a\u009CApfel\u009B"_s);
    EXPECT_EQ(ZQChangeKey_Find(u"UNBEKANNT"), nullptr);
}

TEST_F(ObjTablesTest, TheSearchMarkSendsNewRowsToThePopupInsteadOfTheControl)
{
    makeWindows();
    const QString fruit = u"a\u009CApfel\u009Bb\u009CBanane\u009B"_s;
    // Starts on "b" with list display, AUTORESET and SEARCHLIST, which ServerSucht reports.
    ASSERT_EQ(create({u"W"_s, u"AUSWAHL"_s, u"s"_s, u"b"_s, fruit, u"ART=LISTE;AUTORESET;SEARCHLIST;"_s}), u"OK"_s);
    auto* selection = object<CZQAuswahl>(u"W_s"_s);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->AnzeigeArt(), TZQAuswahl_AnzeigeArt::Liste);
    EXPECT_TRUE(selection->Einstellungen().AutoReset);
    EXPECT_TRUE(selection->ServerSucht());
    EXPECT_EQ(selection->GetZQ_Value(), u"b"_s);
    const auto change = [this](const QString& name, const QString& key, const QString& value) {
        return call(u"OBJEKT_AENDERN"_s, {u"W"_s, name, wire::JoinFields({key + wire::KeyValueSep + value}, u'~')});
    };
    // No popup is open: the rows for it go nowhere, the control keeps its own.
    EXPECT_EQ(change(u"AUSWBOX_s"_s, u"AC_WERTE"_s, u"c\u009CCidre\u009B"_s), u"OK"_s);
    EXPECT_EQ(selection->ZQ_Data(), fruit);
    // Entry "b" is the second of fruit, so index 1 now carries "Birne".
    EXPECT_EQ(change(u"s"_s, u"AC_EINTRAG"_s, u"b\u009CBirne\u009B"_s), u"OK"_s);
    EXPECT_EQ(selection->Daten().eintraege.at(1).text, u"Birne"_s);
    // Addressed to the control itself, AC_WERTE replaces the whole data, unlike the popup's name
    // above.
    EXPECT_EQ(change(u"s"_s, u"AC_WERTE"_s, u"c\u009CCidre\u009B"_s), u"OK"_s);
    EXPECT_EQ(selection->ZQ_Data(), u"c\u009CCidre\u009B"_s);
}

} // namespace
