/*
 * Tests drive CZQObjCtrl only through the fixture's call(command, items), which returns the reply
 * text the server would receive. Each test checks that reply and then inspects the resulting
 * widgets, layout values, reports() entries and counters such as FKeepAliveResets. Most tests
 * follow the same order of calls: FENSTER_ERSTELLEN creates a window, create() adds objects to it,
 * and FENSTER_ANZEIGEN makes it active and lays it out. Only after that do size, position and
 * focus checks make sense. A widget is looked up by window name, "_" and object name, as in "W_a".
 */
#include "ui/widgets/objctrl.h"

#include "core/diagnostics/knownfolders.h"
#include "core/threading/clock.h"
#include "protocol/wire.h"
#include "tests/support/objctrlfixture.h"
#include "ui/model/layout.h"
#include "ui/model/objoptions.h"
#include "ui/widgets/eingabe.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/textfeld.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A description as the server writes it: every field followed by "|".
QString fields(const QStringList& items)
{
    return wire::JoinFields(items, u'|');
}

// A property list inside a description: a field list with a separator of its own.
QString props(const QStringList& entries)
{
    // Entries are built in the tests as key, U+0005 and value. Because the whole list fills a
    // single field of a description, it needs a separator other than "|".
    return wire::JoinFields(entries, u'~');
}

// Adds one batch helper to the fixture, so FCtrl, FHost, call(), object<T>() and reports() are
// shared by every test in this group.
class ObjCtrlTest : public ObjCtrlFixture {
protected:
    // Sends every description as one item of a single FENSTER_OBJEKTE_ERSTELLEN call. The reply is
    // "OK" when all of them succeed. Otherwise it is a header line followed by one error line per
    // failing object, as the batch-error test checks.
    QString create(const QStringList& descriptions)
    {
        QStringList items;
        for (const QString& d : descriptions)
            items.append(d);
        return call(u"FENSTER_OBJEKTE_ERSTELLEN"_s, items);
    }
};

// Runs the steps in order against one controller, so each expected reply and active window depends
// on the state left by the steps before it.
TEST_F(ObjCtrlTest, WindowCommandsReplyAsTheServerExpects)
{
    struct Step {
        const char* command;
        QStringList data;
        QString reply;
        // "- kein aktives Fenster -" is the name reported when no window is active.
        const char* active; // name of the active window afterwards
    };
    // Creating W1 does not activate it, and a second W1 is refused. One item is an invalid call,
    // while two items lack the options. A failed FENSTER_ANZEIGEN for W2 leaves no active window,
    // so W1 must be shown again. Deleting the unknown X keeps W1 active, and deleting W1 clears
    // it.
    const Step steps[] = {
        {"FENSTER_ERSTELLEN", {u"W1"_s, u"Kunden"_s, QString()}, u"OK"_s, "- kein aktives Fenster -"},
        {"FENSTER_ERSTELLEN",
         {u"W1"_s, u"Doppelt"_s, QString()},
         u"FEHLER:Fenster'W1' existiert bereits!"_s,
         "- kein aktives Fenster -"},
        {"FENSTER_ERSTELLEN", {u"W9"_s}, u"FEHLER:Ungültige Übergabe"_s, "- kein aktives Fenster -"},
        // Exactly two items: the options are missing.
        {"FENSTER_ERSTELLEN", {u"W9"_s, u"T"_s}, u"FEHLER:Parameter nicht vorhanden"_s, "- kein aktives Fenster -"},
        {"FENSTER_ANZEIGEN", {u"W1"_s}, u"OK"_s, "W1"},
        {"FENSTER_ANZEIGEN", {u"W2"_s}, u"FEHLER:Fenster 'W2' existiert nicht!"_s, "- kein aktives Fenster -"},
        {"FENSTER_ANZEIGEN", {u"W1"_s}, u"OK"_s, "W1"},
        {"FENSTER_LOESCHEN", {u"X"_s}, u"FEHLER:Fenster 'X' existiert nicht!"_s, "W1"},
        {"OBJEKTCTRL_RESETOCQUEUE", {QString()}, u"OK"_s, "W1"},
        {"OBJEKT_UNBEKANNT",
         {QString()},
         u"FEHLER:Objekt-Steuerungsbefehl 'OBJEKT_UNBEKANNT' nicht definiert!"_s,
         "W1"},
        {"FENSTER_LOESCHEN", {u"W1"_s}, u"OK"_s, "- kein aktives Fenster -"},
    };
    for (const Step& s : steps) {
        // FENSTER_ERSTELLEN and FENSTER_ANZEIGEN occur more than once, so the trace label alone
        // does not say which step failed. The order of the table does.
        SCOPED_TRACE(s.command);
        EXPECT_EQ(call(QString::fromLatin1(s.command), s.data), s.reply);
        // Checked after every step, including the failing ones, because a failed command can still
        // change which window is active.
        EXPECT_EQ(FCtrl->GetActiveWindowName(), QString::fromLatin1(s.active));
    }
    EXPECT_EQ(FCtrl->Window_Anz(), 0);
    // Every showing starts the keep-alive anew; showing and deleting the active window
    // drop the events of the window before.
    EXPECT_EQ(FKeepAliveResets, 3);
    // OBJEKTCTRL_RESETOCQUEUE earlier in the table is the step expected to leave the queue in its
    // reset state.
    EXPECT_TRUE(FCtrl->OC_Queue().IsReset());
    // W1 was the last window active before the final delete, so it is what the controller
    // remembers as the previous window.
    EXPECT_EQ(ZQObjCtrl_VorherigesFenster(), u"W1"_s);
}

// Covers a title object, standard objects, a group and a switch whose ninth field is "J". A button
// carrying a "BADGE=3" option is checked afterwards through its badge text.
TEST_F(ObjCtrlTest, ABatchShowsTwoStandardObjectsPerRowCentred)
{
    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"Titel"_s, QString()}), u"OK"_s);
    const QString reply = create({
        fields({u"W"_s, u"TITEL"_s, u"t"_s, u"Übersicht"_s}),
        fields({u"W"_s, u"TEXT"_s, u"a"_s, u"Links"_s}),
        fields({u"W"_s, u"BUTTON"_s, u"b"_s, u"IP_32_HELP"_s, u"Hilfe"_s, u"BADGE=3"_s}),
        fields({u"W"_s, u"BILD"_s, u"c"_s, u"IP_32_LIST"_s, QString()}),
        fields({u"W"_s, u"GRUPPE"_s, u"g"_s}),
        fields({u"W"_s, u"SWITCH"_s, u"s"_s, u"Benachrichtigen"_s, QString(), QString(), QString(), QString(), u"J"_s}),
        fields({u"W"_s, u"TEXT_FELD"_s, u"f"_s, u"eins\u008Azwei"_s}),
    });
    EXPECT_EQ(reply, u"OK"_s);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    // 1024 wide: two objects of 350 per row.
    EXPECT_EQ(ZQ_Layout().ObjProZeile, 2);
    auto* title = object<CZQText>(u"W_t"_s);
    auto* left = object<CZQText>(u"W_a"_s);
    auto* button = object<CZQButton>(u"W_b"_s);
    auto* picture = object<CZQBild>(u"W_c"_s);
    auto* toggle = object<ZQ_Switch>(u"W_s"_s);
    ASSERT_TRUE(title && left && button && picture && toggle);
    EXPECT_EQ(title->ZQ_ClassName(), u"ZQ_Text"_s);
    EXPECT_EQ(button->ZQ_ClassName(), u"ZQ_Button"_s);
    EXPECT_EQ(title->StyleName(), u"Titel"_s);
    // The title takes the row; the rest pairs up, each row centred.
    const int inner = title->width();
    EXPECT_GT(inner, 700);
    EXPECT_EQ(left->width(), 350);
    EXPECT_EQ(button->width(), 350);
    EXPECT_EQ(left->y(), button->y());
    // The 5 is the gap between the two objects of a row.
    EXPECT_EQ(left->x() + 350 + 5, button->x());
    // For example, an inner width of 1000 puts the left object at about (1000 − 705) / 2 = 147.5.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(left->x(), (inner - 705) / 2.0, 1);
    // After the row break the switch starts a new row.
    EXPECT_GT(toggle->y(), picture->y());
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(button->Badge()->ShownText(), u"3"_s);
    // An empty report list shows that every description was built and no option was rejected.
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(ObjCtrlTest, BatchErrorsAreListedAndConstructionErrorsReported)
{
    // An unknown window: one line per object.
    const QString reply = create({fields({u"X"_s, u"TEXT"_s, u"a"_s}), fields({u"X"_s, u"TEXT"_s, u"b"_s})});
    // Each failing object adds its own line, and every line, the header included, ends with ZQ_LB.
    const QString line = u"FEHLER:Fenster 'X' nicht vorhanden!"_s + ZQ_LB;
    EXPECT_EQ(reply, u"Beim Erstellen folgender Objekte traten Fehler auf:"_s + ZQ_LB + line + line);

    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
    struct Case {
        QString type;
        bool fails;
    };
    // EINGABE_FEL is a prefix of EINGABE_FELD, so this case shows that type names must match whole
    // and not by prefix.
    const Case cases[] = {
        {u"GRUPPEBOX_ENDE"_s, true}, // no open group box
        {u"EINGABE_FEL"_s, true},    // a part of a valid name
        {u"GIBTS_NICHT"_s, true},
        {u"GRUPPE"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.type));
        const qsizetype before = reports().size();
        // OBJEKT_ERSTELLEN replies "OK" even when construction fails. The failure shows up only as
        // a new entry in reports().
        EXPECT_EQ(call(u"OBJEKT_ERSTELLEN"_s, {u"W"_s, c.type, u"x"_s}), u"OK"_s);
        // ASSERT rather than EXPECT, so reports().last() below is never read when no report was
        // added.
        ASSERT_EQ(reports().size(), before + (c.fails ? 1 : 0));
        if (c.fails) {
            EXPECT_TRUE(reports().last().text.startsWith(u"Fehler beim Erstellen eines Objektes"_s + ZQ_LB +
                                                         u"Typ: "_s + c.type));
            EXPECT_TRUE(reports().last().text.contains(u"Objekt-Typ unbekannt oder Fehler beim Erstellen!"_s));
        }
    }
}

// Each change is sent as OBJEKT_AENDERN with window, object name and a property list, and is then
// checked on the widget itself.
TEST_F(ObjCtrlTest, ChangesReachTheControls)
{
    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
    create({fields({u"W"_s, u"TEXT"_s, u"a"_s, u"vorher"_s}),
            fields({u"W"_s, u"BUTTON"_s, u"b"_s, QString(), u"Knopf"_s}),
            fields({u"W"_s, u"SWITCH"_s, u"s"_s, u"An?"_s})});
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    const QChar kv(0x0005);
    const auto change = [&](const QString& name, const QStringList& entries) {
        return call(u"OBJEKT_AENDERN"_s, {u"W"_s, name, props(entries)});
    };
    // Colours are given as three space-separated numbers, red, green and blue. TEXTFARBE sets the
    // text colour and BACKFARBE sets the frame's fill.
    EXPECT_EQ(change(u"a"_s, {u"INHALT"_s + kv + u"nachher"_s, u"TEXTFARBE"_s + kv + u"200 0 0"_s,
                              u"BACKFARBE"_s + kv + u"0 0 200"_s}),
              u"OK"_s);
    auto* text = object<CZQText>(u"W_a"_s);
    EXPECT_EQ(text->ShownText(), u"nachher"_s);
    EXPECT_EQ(text->TextColour(), QColor(200, 0, 0));
    EXPECT_EQ(text->FrameLook().fill, QColor(0, 0, 200));
    EXPECT_EQ(change(u"b"_s, {u"BADGE"_s + kv + u"12"_s, u"INHALT"_s + kv + u"{IP_32_HELP}Hilfe"_s}), u"OK"_s);
    auto* button = object<CZQButton>(u"W_b"_s);
    // A badge value of 12 is shown as "9+", while the value 3 in the layout test is shown as it
    // is.
    EXPECT_EQ(button->Badge()->ShownText(), u"9+"_s);
    // The button's value keeps the "{IP_32_HELP}" part exactly as sent.
    EXPECT_EQ(button->GetZQ_Value(), u"{IP_32_HELP}Hilfe"_s);
    // A lowercase "j" also turns the switch on.
    EXPECT_EQ(change(u"s"_s, {u"INHALT"_s + kv + u"j"_s}), u"OK"_s);
    EXPECT_TRUE(object<ZQ_Switch>(u"W_s"_s)->IsOn());

    // Unknown keys: reported once each, the reply stays "OK".
    EXPECT_EQ(change(u"a"_s, {u"FARBE"_s + kv + u"1"_s, u"FARBE"_s + kv + u"2"_s}), u"OK"_s);
    // Exactly one report means the two unknown keys were gathered into a single message.
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reports().last().text.startsWith(u"Änderung folgender Eigenschaften unbekannt:"_s + ZQ_LB +
                                                 u"- FARBE"_s + ZQ_LB + ZQ_LB));
    // A badge on a text is not defined.
    EXPECT_EQ(change(u"a"_s, {u"BADGE"_s + kv + u"1"_s}), u"OK"_s);
    // The message names the class from ZQ_ClassName and the full widget name.
    EXPECT_EQ(reports().last().text, u"Badge-Setzen für Obj nicht definiert: ZQ_Text (W_a)"_s);
    // Missing window or object.
    EXPECT_EQ(call(u"OBJEKT_AENDERN"_s, {u"V"_s, u"a"_s, QString()}), u"FEHLER:Fenster 'V' nicht vorhanden!"_s);
    // The expected reply names only 'zz', so the AUSWBOX_ part of the sent name is not part of the
    // name that was looked up.
    EXPECT_EQ(change(u"AUSWBOX_zz"_s, {}), u"FEHLER:Objekt 'zz' im Fenster W nicht vorhanden!"_s);
    // A batch of changes: errors listed, the rest applied.
    const QString batch =
        call(u"FENSTER_OBJEKTE_AENDERN"_s, {fields({u"W"_s, u"a"_s, props({u"INHALT"_s + kv + u"im Stapel"_s})}),
                                            fields({u"W"_s, u"zz"_s, QString()})});
    // Only the failing item is listed, yet the valid change in the same batch is still applied, as
    // the next check confirms.
    EXPECT_EQ(batch, u"Beim Ändern folgender Objekte traten Fehler auf:"_s + ZQ_LB +
                         u"FEHLER:Objekt 'zz' im Fenster W nicht vorhanden!"_s + ZQ_LB);
    EXPECT_EQ(text->ShownText(), u"im Stapel"_s);
}

// Two objects named "a" are created, one inside a group box and one after it, to show which of the
// twins a lookup by name returns.
TEST_F(ObjCtrlTest, NamesAreFoundDepthFirstAndTheFirstOfTwinsWins)
{
    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
    ASSERT_EQ(
        create({fields({u"W"_s, u"GRUPPEBOX"_s, u"g"_s, QString(), u"Gruppe"_s}),
                fields({u"W"_s, u"TEXT"_s, u"a"_s, u"innen"_s}), fields({u"W"_s, u"GRUPPEBOX_ENDE"_s, u"ge"_s}),
                fields({u"W"_s, u"TEXT"_s, u"a"_s, u"aussen"_s}), fields({u"W"_s, u"TEXT"_s, u"b"_s, u"einzeln"_s})}),
        u"OK"_s);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    ZQ_Fenster* window = FCtrl->GetActiveWindow();
    const QList<CZQText*> twins = window->findChildren<CZQText*>(u"W_a"_s);
    // findChildren confirms that both twins really exist under the window before the lookup order
    // is tested.
    ASSERT_EQ(twins.size(), 2);
    // The one inside the group box comes first in the walk.
    CZQText* inner = object<CZQText>(u"W_a"_s);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ShownText(), u"innen"_s);
    EXPECT_EQ(FCtrl->GetObjektByName(u"W_b"_s), object<CZQText>(u"W_b"_s));
    // ZQ_FindChildByName, GetObjektByName and object<T>() must all agree on the same widget.
    EXPECT_EQ(ZQ_FindChildByName(u"W_a"_s, window), inner);

    const QChar kv(0x0005);
    // OBJEKT_AENDERN uses the same lookup, so the change reaches the inner twin and not the outer
    // one.
    EXPECT_EQ(call(u"OBJEKT_AENDERN"_s, {u"W"_s, u"a"_s, props({u"INHALT"_s + kv + u"geändert"_s})}), u"OK"_s);
    EXPECT_EQ(inner->ShownText(), u"geändert"_s);
    // Once the first twin is gone, the name means the other one.
    delete inner;
    CZQText* outer = object<CZQText>(u"W_a"_s);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->ShownText(), u"aussen"_s);
    // A deleted single name is no longer found.
    delete object<CZQText>(u"W_b"_s);
    // Once the only "W_b" is deleted, lookup returns nullptr instead of a dangling pointer.
    EXPECT_EQ(FCtrl->GetObjektByName(u"W_b"_s), nullptr);
    EXPECT_EQ(call(u"OBJEKT_AENDERN"_s, {u"W"_s, u"b"_s, QString()}),
              u"FEHLER:Objekt 'b' im Fenster W nicht vorhanden!"_s);
}

TEST_F(ObjCtrlTest, FocusAndContentReplies)
{
    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
    create({fields({u"W"_s, u"BUTTON"_s, u"b"_s, QString(), u"Knopf"_s, u"TAB"_s})});
    const QString sep(QChar(0x0003));
    // Before FENSTER_ANZEIGEN the window exists but is not active, so both focus and content
    // requests are refused.
    EXPECT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"W"_s, u"b"_s}), u"FEHLER:Fenster 'W' ist nicht aktiv!"_s);
    // Content errors use their own format: "!FEHLER!", then U+0003, then the message.
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"b"_s}), u"!FEHLER!"_s + sep + u"Fenster 'W' ist nicht aktiv!"_s);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    // NEXT is accepted as a focus target even though no object has that name.
    EXPECT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"W"_s, u"NEXT"_s}), u"OK"_s);
    // The focus error has no space before the quoted name, unlike the change command's error.
    EXPECT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"W"_s, u"zz"_s}), u"FEHLER:Objekt'zz' im Fenster W nicht vorhanden!"_s);
    EXPECT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"W"_s, u"b"_s}), u"OK"_s);
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"zz"_s}), u"!FEHLER!"_s + sep + u"Objekt zz nicht vorhanden!"_s);
    // A button has no readable content, so the reply names its class instead.
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"b"_s}),
              u"!FEHLER!"_s + sep +
                  u"'Objekt_Get_Inhalt' für die Klasse 'ZQ_Button' nicht definiert o. fehlgeschlagen!"_s);
}

TEST_F(ObjCtrlTest, CoordinateLayoutsKeepTheirPlaceAndContentRepliesNameTheClass)
{
    // Runs once with default options and once with FIXKOORD. Reset() at the start of each pass
    // removes the window left by the previous pass.
    for (const QString& options : {QString(), u"FIXKOORD;"_s}) {
        SCOPED_TRACE(options.toStdString());
        FCtrl->Reset();
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, options}), u"OK"_s);
        ASSERT_EQ(create({fields({u"W"_s, u"TEXT"_s, u"a"_s, u"davor"_s}),
                          fields({u"W"_s, u"KOORD_LAYOUT"_s, u"k"_s, u"40"_s, u"1,000.5"_s, u"-3"_s, u"60"_s}),
                          fields({u"W"_s, u"TEXT"_s, u"b"_s, u"danach"_s})}),
                  u"OK"_s);
        ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
        // Lets pending layout events run before the geometry is read.
        QApplication::processEvents();
        auto* k = object<QWidget>(u"W_k"_s);
        ASSERT_NE(k, nullptr);
        // "," is ignored, the half rounds up, a negative size is none.
        EXPECT_EQ(k->geometry(), QRect(40, 1001, 0, 60));
        // The texts around it still share the first row.
        EXPECT_EQ(object<QWidget>(u"W_a"_s)->y(), object<QWidget>(u"W_b"_s)->y());
    }

    FCtrl->Reset();
    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
    ASSERT_EQ(
        create({fields({u"W"_s, u"GRUPPEBOX"_s, u"g"_s, QString(), u"Gruppe"_s}),
                fields({u"W"_s, u"GRUPPEBOX_ENDE"_s, u"ge"_s}),
                fields({u"W"_s, u"VERTGRUPPEBOX"_s, u"vb"_s, QString(), u"Spalte"_s}),
                fields({u"W"_s, u"VERTGRUPPE_ENDE"_s, u"ve"_s}), fields({u"W"_s, u"VERTGRUPPE"_s, u"v"_s}),
                fields({u"W"_s, u"VERTGRUPPE_ENDE"_s, u"ve2"_s}),
                fields({u"W"_s, u"KOORD_LAYOUT"_s, u"k"_s, u"1"_s, u"1"_s, u"10"_s, u"10"_s}),
                fields({u"W"_s, u"TEXT"_s, u"t"_s, u"Text"_s}), fields({u"W"_s, u"TITEL"_s, u"ti"_s, u"Titel"_s})}),
        u"OK"_s);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    const QString sep(QChar(0x0003));
    // "g_klappbt" is not named in any description, so the window "W_g_klappbt" must have been
    // created together with group box g. Its reply names the class CZQButton.
    const std::pair<const char*, const char*> classes[] = {
        {"g", "ZQ_GruppeBox"},   {"vb", "ZQ_VertGruppeBox"}, {"v", "ZQ_VertGruppe"},
        {"k", "ZQ_KoordLayout"}, {"t", "ZQ_Text"},           {"g_klappbt", "CZQButton"},
    };
    for (const auto& [name, cls] : classes)
        EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, QString::fromLatin1(name)}),
                  u"!FEHLER!"_s + sep + u"'Objekt_Get_Inhalt' für die Klasse '"_s + QString::fromLatin1(cls) +
                      u"' nicht definiert o. fehlgeschlagen!"_s)
            << name;
}

TEST_F(ObjCtrlTest, InputsTakeTheirRowAndTheServerReadsTheirValue)
{
    ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
    // The sixth field varies between "0", "x" and "-5". The format and class checks below must
    // hold for all of these values.
    ASSERT_EQ(create({fields({u"W"_s, u"EINGABE"_s, u"kunde"_s, u"Meier"_s, QString(), u"0"_s}),
                      fields({u"W"_s, u"EINGABE"_s, u"betrag"_s, u"1234.5"_s, u"#,##0.00"_s, u"0"_s}),
                      fields({u"W"_s, u"EINGABE_PW"_s, u"pw"_s, QString(), QString(), u"0"_s}),
                      fields({u"W"_s, u"EINGABE_FELD"_s, u"notiz"_s, u"a"_s, QString(), u"x"_s}),
                      fields({u"W"_s, u"EINGABE"_s, u"zwei"_s, u"a"_s + ZQ_LB + u"b"_s, QString(), u"-5"_s})}),
              u"OK"_s);
    // The host must be the active window before any control can take the focus.
    FHost.activateWindow();
    ASSERT_TRUE(pumpUntil([this] { return FHost.isActiveWindow(); }));
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
    // The formats the types and values ask for.
    EXPECT_EQ(object<CZQEingabe>(u"W_pw"_s)->ZQ_Format(), u"PASSWORD"_s);
    EXPECT_EQ(object<CZQEingabe>(u"W_notiz"_s)->ZQ_Format(), u"MEHRZEILIG"_s);
    // A value that contains ZQ_LB is enough to make a plain EINGABE multi-line.
    EXPECT_EQ(object<CZQEingabe>(u"W_zwei"_s)->ZQ_Format(), u"MEHRZEILIG"_s);
    EXPECT_EQ(object<CZQEingabe>(u"W_kunde"_s)->ZQ_ClassName(), u"ZQ_Eingabe"_s);

    const QString sep(QChar(0x0003));
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"kunde"_s}), u"Meier"_s);
    // The value as the server set it, until the user commits another.
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"betrag"_s}), u"1234.5"_s);
    // A password's content is returned as "*", U+0003, "*" and not as its text.
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"pw"_s}), u"*"_s + sep + u"*"_s);

    // The server's focus selects the whole text, so typing replaces it.
    ASSERT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"W"_s, u"kunde"_s}), u"OK"_s);
    auto* kunde = object<CZQEingabe>(u"W_kunde"_s);
    // Focus arrives through the event loop, so the test waits for it before checking the
    // selection.
    ASSERT_TRUE(pumpUntil([kunde] { return kunde->Edit()->hasFocus(); }));
    EXPECT_EQ(kunde->Edit()->selectedText(), u"Meier"_s);
    const QChar kv(0x0005);
    ASSERT_EQ(call(u"OBJEKT_AENDERN"_s, {u"W"_s, u"kunde"_s, props({u"INHALT"_s + kv + u"Schulz"_s})}), u"OK"_s);
    // A value set by the server replaces the reply for content, just as a user's commit would.
    EXPECT_EQ(call(u"OBJEKT_GET_INHALT"_s, {u"W"_s, u"kunde"_s}), u"Schulz"_s);
}

TEST_F(ObjCtrlTest, SwitchingWindowsKeepsTheirScrollPosition)
{
    for (const QString& name : {u"A"_s, u"B"_s})
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {name, name, QString()}), u"OK"_s);
    QStringList many;
    // Sixty wide text rows are enough to make window A need a vertical scroll bar.
    for (int i = 0; i < 60; ++i) {
        many.append(fields({u"A"_s, u"TEXT"_s, u"t"_s + QString::number(i), u"Zeile "_s + QString::number(i), QString(),
                            QString(), QString(), QString(), u"TEXT_BREIT"_s}));
        // In view at the scroll position below, so restoring its focus need not scroll.
        if (i == 14)
            many.append(fields({u"A"_s, u"BUTTON"_s, u"knopf"_s, QString(), u"Weiter"_s, u"TAB"_s}));
    }
    ASSERT_EQ(create(many), u"OK"_s);
    ASSERT_EQ(create({fields({u"B"_s, u"BUTTON"_s, u"anderer"_s, QString(), u"Anderer"_s, u"TAB"_s})}), u"OK"_s);
    FHost.activateWindow();
    // Only an active window's controls take the focus.
    ASSERT_TRUE(pumpUntil([this] { return FHost.isActiveWindow(); }));
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"A"_s}), u"OK"_s);
    ZQ_Fenster* a = FCtrl->GetActiveWindow();
    ASSERT_TRUE(a->NeedsVerticalBar());
    ASSERT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"A"_s, u"knopf"_s}), u"OK"_s);
    QWidget* knopf = object<QWidget>(u"A_knopf"_s);
    ASSERT_EQ(QApplication::focusWidget(), knopf);
    // Scrolls A by hand, so its position must survive the switch to B and back.
    a->ScrollToY(250);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"B"_s}), u"OK"_s);
    // Showing B hides A without deleting it, which is why A's state can come back.
    EXPECT_TRUE(a->isHidden());
    // Moving the focus into B makes sure the restored focus in A is not just left over from
    // before.
    ASSERT_EQ(call(u"OBJEKT_SET_FOKUS"_s, {u"B"_s, u"anderer"_s}), u"OK"_s);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"A"_s}), u"OK"_s);
    EXPECT_DOUBLE_EQ(a->ViewportPosition().y(), 250);
    // The button that had the focus has it again.
    EXPECT_EQ(QApplication::focusWidget(), knopf);
    // Showing the active window again keeps it too.
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"A"_s}), u"OK"_s);
    EXPECT_DOUBLE_EQ(a->ViewportPosition().y(), 250);
}

TEST_F(ObjCtrlTest, ResetDeletesEveryWindow)
{
    for (const QString& name : {u"A"_s, u"B"_s})
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {name, name, QString()}), u"OK"_s);
    ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"B"_s}), u"OK"_s);
    // Reset() must remove every window, clear the active one and set the host caption back.
    FCtrl->Reset();
    EXPECT_EQ(FCtrl->Window_Anz(), 0);
    EXPECT_EQ(FCtrl->GetActiveWindow(), nullptr);
    EXPECT_EQ(FCaption, u"pelmora"_s);
    // No control widgets may stay under the host after the reset.
    EXPECT_TRUE(FHost.findChildren<CZQCtrl_Base*>().isEmpty());
    // Zoom without an active window does nothing.
    FCtrl->Window_ChangeZoom(-99);
}

TEST_F(ObjCtrlTest, NavigationBarTakesItsHeightOffTheWindows)
{
    for (const double navi : {-1.0, 40.0}) {
        SCOPED_TRACE(navi);
        // Builds fresh services that carry only the host, its client rectangle and a navigation
        // height. FCtrl is replaced, so call() talks to the new controller.
        ZQObjCtrlServices services;
        services.host = &FHost;
        services.clientRect = [this] { return QRect(0, 0, FHost.width(), FHost.height()); };
        services.naviHeight = [navi] { return navi; };
        FCtrl = std::make_unique<CZQObjCtrl>(services);
        // A negative height means there is no bar.
        const double bar = navi < 0 ? 0 : navi;
        // With the host 700 high, −1 gives trunc(700 − 0 − 4) = 696, and 40 gives 656.
        EXPECT_DOUBLE_EQ(ZQ_Layout().ClientHoehe, std::trunc(700 - bar - 4));
        // With a bar, the offset is its height plus 3, so 40 gives 43.
        EXPECT_DOUBLE_EQ(ZQ_Layout().NaviOffset, navi < 0 ? 0 : navi + 3);
        ASSERT_EQ(call(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"T"_s, QString()}), u"OK"_s);
        ASSERT_EQ(call(u"FENSTER_ANZEIGEN"_s, {u"W"_s}), u"OK"_s);
        // The window starts below the bar.
        EXPECT_EQ(FCtrl->GetActiveWindow()->y(), static_cast<int>(ZQ_Layout().NaviOffset) + ZQ_Fenster::Rand);
    }
}

// Each case builds its own controller whose services report the client, the seconds and the test
// flag, and record what the countdown would display.
TEST(ObjCtrlLogout, CountdownIsShownOnlyWhileThereIsASessionClient)
{
    struct Case {
        bool client;
        std::optional<qint64> seconds;
        bool test;
        // When shown is nullopt, logoutDisplay was never called; this differs from a call with an
        // empty text.
        std::optional<QString> shown; // nullopt: the display is left alone
    };
    const Case cases[] = {
        {false, 90, false, std::nullopt},
        {true, std::nullopt, false, QString()},
        // A time already past has no duration text.
        {true, -5, false, u"!TIMEOUT"_s},
        {true, 90, false, DurationText(90, true)},
        {true, 90, true, DurationText(90, false)},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a display written in an earlier case cannot satisfy a later
        // one.
        std::optional<QString> shown;
        ZQObjCtrlServices services;
        services.sessionClientExists = [&] { return c.client; };
        services.secondsToLogout = [&] { return c.seconds; };
        services.testEnvironment = [&] { return c.test; };
        services.logoutDisplay = [&](const QString& text) { shown = text; };
        // The lambdas capture c and shown by reference. That holds only because ctrl is destroyed
        // at the end of each loop pass, before they go out of scope.
        CZQObjCtrl ctrl(services);
        ctrl.Navi_Logout_Update();
        EXPECT_EQ(shown, c.shown) << c.client << " " << c.seconds.value_or(-1) << " " << c.test;
    }
}

} // namespace
