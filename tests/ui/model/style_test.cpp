#include "ui/model/style.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/knownfolders.h"
#include "tests/support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The store with the built-in styles, and a Resources folder of the test's own when a
// test needs one.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        knownfolders::setResourcesFolder(QString());
        ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
    }

    void TearDown() override
    {
        Style_Freigeben();
        knownfolders::setResourcesFolder(QString());
    }

    void useResources()
    {
        ASSERT_TRUE(FDir.isValid());
        knownfolders::setResourcesFolder(FDir.path() + u"/"_s);
    }

    void writeStyle(const QString& name, const QByteArray& content)
    {
        QFile file(FDir.path() + u"/zqstyle_"_s + name + u".style"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray readStyle(const QString& name)
    {
        QFile file(FDir.path() + u"/zqstyle_"_s + name + u".style"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

QString get(const QString& cls, bool focused, bool hovered, const QString& property, const QString& fallback = u"-"_s)
{
    TZQStyleState state;
    state.StyleName = cls;
    return ZQ_StyleGet(state, focused, hovered, property, fallback, false);
}

TEST_F(StyleTest, StateRowsAddToTheBaseRow)
{
    struct Case {
        const char* cls;
        bool focused;
        bool hovered;
        const char* property;
        QString value;
    };
    const Case cases[] = {
        // Focused and hovered: the "fh" row where it has the property, ".." elsewhere.
        {"Button", true, true, "Frame_FuellFarbe", u"201 245 241"_s},
        {"Button", true, true, "Frame_FuellFarbeVerlauf", u"034 187 170"_s},
        {"Button", true, true, "Frame_RandFarbe", u"150 150 150"_s},
        {"Button", true, true, "Text_Farbe", u"000 000 000"_s},
        {"Button", false, true, "Frame_FuellFarbe", u"255 255 255"_s},
        {"Button", true, false, "Frame_FuellFarbeVerlauf", u"NONE"_s},
        // A badge switches its state rows off: hover and focus keep the base colours.
        {"Badge", true, true, "Frame_FuellFarbe", u"220 020 020"_s},
        {"Badge", false, true, "Text_Farbe", u"255 255 255"_s},
        // An empty value counts as missing.
        {"VertGruppeBox_Button", false, false, "Frame_RandFarbe", u"-"_s},
        // Of two entries of one name the first is used.
        {"Tooltip_Text", false, false, "Text_Groesse", u"0.9"_s},
        // An unstyled class gives the caller's default for everything.
        {"Text", false, false, "Text_Farbe", u"-"_s},
        {"Basis", true, true, "Frame_FuellFarbe", u"-"_s},
        {"Scrollbox", false, false, "Frame_FuellFarbe", u"-"_s},
        // A class no control carries is not reached by the one that looks like it.
        {"NaviTop_Button", false, true, "Frame_FuellFarbe", u"100 100 100"_s},
        {"Titel", false, false, "Frame_RandSichtbar", u"-"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + (c.focused ? " f" : " .") + (c.hovered ? "h " : ". ") + c.property);
        EXPECT_EQ(get(QString::fromLatin1(c.cls), c.focused, c.hovered, QString::fromLatin1(c.property)), c.value);
    }
}

TEST_F(StyleTest, RowChoiceFollowsWhatTheClassSwitchesOn)
{
    struct Case {
        const char* cls;
        bool focused;
        bool hovered;
        QString zusatz;
        bool aktiv;
    };
    const Case cases[] = {
        {"Button", true, true, u"fh"_s, true},         {"Button", false, true, u".h"_s, true},
        {"Button", true, false, u"f."_s, true},        {"Button", false, false, u".."_s, false},
        {"Auswahl", true, true, u"f."_s, true},        {"Eingabe", false, true, u".."_s, false},
        {"Badge", true, true, u".."_s, false},         {"Text", true, true, QString(), false},
        {"Unbekannt", false, false, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        TZQStyleState state;
        state.StyleName = QString::fromLatin1(c.cls);
        ZQ_StyleUpdateState(state, c.focused, c.hovered);
        EXPECT_EQ(state.StyleZusatz, c.zusatz);
        EXPECT_EQ(state.StyleAktiv, c.aktiv);
    }
}

TEST_F(StyleTest, NumbersSwitchesAndMissingProperty)
{
    TZQStyleState state;
    state.StyleName = u"GridBox_Button"_s;
    EXPECT_EQ(ZQ_StyleGetInt(state, false, false, u"Text_ZeilenBegrenzung"_s, 7, false), 2);
    EXPECT_EQ(ZQ_StyleGetInt(state, false, false, u"Text_Ausrichtung"_s, 7, false), 7);
    EXPECT_EQ(ZQ_StyleGetInt(state, false, false, u"Frame_Transparenz"_s, 7, false), 7);
    EXPECT_TRUE(ZQ_StyleIsOn(state, false, false, u"Text_Fett"_s, false));
    state.StyleName = u"Button"_s;
    state.StyleZusatz.clear();
    EXPECT_FALSE(ZQ_StyleIsOn(state, false, false, u"Text_Fett"_s, false));
    try {
        ZQ_StyleGet(state, false, false, QString(), QString(), false);
        ADD_FAILURE() << "no exception";
    } catch (const EZQException& e) {
        EXPECT_EQ(e.message(), u"Style-Eigenschaft nicht angegeben!!"_s);
    }
}

TEST_F(StyleTest, ModernFallsBackToTheStandardStyle)
{
    EXPECT_TRUE(Style_Laden(u"modern"_s));
    EXPECT_EQ(Style_AktuellerName(), u"modern"_s);
    EXPECT_EQ(get(u"Titel"_s, false, false, u"Frame_RandSichtbar"_s), u"OU"_s);
    EXPECT_EQ(get(u"Titel"_s, false, false, u"Text_Farbe"_s), u"020 110 110"_s);
    EXPECT_EQ(get(u"GruppeBox_Button"_s, false, false, u"Frame_RandFarbe"_s), u"020 110 110"_s);
    // Not defined in "modern": the standard style answers.
    EXPECT_EQ(get(u"NaviTop"_s, false, false, u"Frame_FuellFarbe"_s), u"100 100 100"_s);
    EXPECT_EQ(get(u"Badge"_s, false, false, u"Frame_FuellFarbe"_s), u"220 020 020"_s);
    EXPECT_EQ(get(u"Navi"_s, false, false, u"Text_VertAusrichtung"_s), u"M"_s);
    // Built-in names match without regard to case; an unknown name loads nothing and the
    // standard style serves every lookup.
    EXPECT_TRUE(Style_Laden(u"MODERN"_s));
    EXPECT_FALSE(Style_Laden(u"gibtsnicht"_s));
    EXPECT_EQ(get(u"Titel"_s, false, false, u"Text_Farbe"_s), u"255 255 255"_s);
}

TEST_F(StyleTest, ReleasedFilesReplaceTheBuiltInStyleUnreleasedOnesDoNot)
{
    useResources();
    struct Case {
        const char* title;
        QByteArray content;
        QString fill;
    };
    const Case cases[] = {
        {"released", "\xEF\xBB\xBF*STAND=MODERN_1\r\nButton*..*.StyleAktiv=J\r\nButton*..*Frame_FuellFarbe=1 2 3\r\n",
         u"1 2 3"_s},
        {"new", "*STAND=*NEW_ID*\nButton*..*.StyleAktiv=J\nButton*..*Frame_FuellFarbe=1 2 3\n", u"255 255 255"_s},
        {"unknown", "*STAND=x*UNKNOWN_ID*\nButton*..*.StyleAktiv=J\nButton*..*Frame_FuellFarbe=1 2 3\n",
         u"255 255 255"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        writeStyle(u"modern"_s, c.content);
        EXPECT_TRUE(Style_Laden(u"modern"_s));
        EXPECT_EQ(get(u"Button"_s, false, false, u"Frame_FuellFarbe"_s), c.fill);
    }
}

TEST_F(StyleTest, OnlyAPlainStyleNameNamesAFile)
{
    useResources();
    // A released style file beside the Resources folder, which a name with a path would
    // reach through a folder "zqstyle_" in it.
    const QDir dir(FDir.path());
    ASSERT_TRUE(dir.mkpath(u"res/zqstyle_"_s));
    knownfolders::setResourcesFolder(FDir.path() + u"/res/"_s);
    writeStyle(u"x"_s, "*STAND=X_1\nButton*..*.StyleAktiv=J\nButton*..*Frame_FuellFarbe=1 2 3\n");
    const QByteArray outside = readStyle(u"x"_s);
    for (const QString& name : {u"/../../zqstyle_x"_s, u"a/b"_s, u"a b"_s, QString(65, u'a')}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(Style_Laden(name));
        // The standard style serves, and a miss writes no worksheet anywhere.
        EXPECT_EQ(get(u"Button"_s, false, false, u"Frame_FuellFarbe"_s), u"255 255 255"_s);
        EXPECT_EQ(Style_Wert(u"Button*..*GibtsNicht"_s, false), QString());
        EXPECT_EQ(readStyle(u"x"_s), outside);
    }
    // Letters, digits, "_" and "-" make a plain name.
    QFile plain(FDir.path() + u"/res/zqstyle_Firma_2-neu.style"_s);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("*STAND=FIRMA_2-NEU_1\nButton*..*.StyleAktiv=J\nButton*..*Frame_FuellFarbe=4 5 6\n");
    plain.close();
    EXPECT_TRUE(Style_Laden(u"Firma_2-neu"_s));
    EXPECT_EQ(get(u"Button"_s, false, false, u"Frame_FuellFarbe"_s), u"4 5 6"_s);
}

TEST_F(StyleTest, MissesAreRecordedIntoAnUnreleasedWorksheet)
{
    useResources();
    ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
    // Without recording nothing is written.
    EXPECT_EQ(Style_Wert(u"Button*..*Neu"_s, true), QString());
    EXPECT_TRUE(readStyle(u"classic"_s).isEmpty());

    EXPECT_EQ(Style_Wert(u"Button*..*Neu"_s, false), QString());
    const QByteArray written = readStyle(u"classic"_s);
    ASSERT_FALSE(written.isEmpty());
    const QList<QByteArray> lines = written.split('\n');
    // Sorted by name; the version marks the file as a worksheet ("classic_..." does not
    // begin with "CLASSIC").
    EXPECT_EQ(lines.first(), QByteArray("*STAND=*NEW_ID**NEED_UPDATE*"));
    EXPECT_TRUE(lines.contains(QByteArray("Button*..*Neu=")));
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end() - 1, [](const QByteArray& a, const QByteArray& b) {
        return a.left(a.indexOf('=')) < b.left(b.indexOf('='));
    }));
    // The next start does not take the worksheet for the standard style.
    ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
    EXPECT_EQ(get(u"Button"_s, false, false, u"Frame_FuellFarbe"_s), u"255 255 255"_s);

    // A miss in the chosen style is recorded there with the standard style's value; the
    // standard style, which has the entry, stays as it is.
    const QByteArray classicBefore = readStyle(u"classic"_s);
    ASSERT_TRUE(Style_Laden(u"modern"_s));
    EXPECT_EQ(Style_Wert(u"Badge*..*Frame_FuellFarbe"_s, false), u"220 020 020"_s);
    EXPECT_TRUE(readStyle(u"modern"_s).contains("Badge*..*Frame_FuellFarbe=220 020 020\n"));
    EXPECT_EQ(readStyle(u"classic"_s), classicBefore);
    // Missing in both: both styles learn the name.
    EXPECT_EQ(Style_Wert(u"Button*..*Zwei"_s, false), QString());
    EXPECT_TRUE(readStyle(u"modern"_s).contains("\nButton*..*Zwei=\n"));
    EXPECT_TRUE(readStyle(u"classic"_s).contains("\nButton*..*Zwei=\n"));
}

TEST(StyleColour, Syntax)
{
    struct Case {
        const char* text;
        bool white;
        QColor colour;
    };
    const Case cases[] = {
        {"255 255 255", false, QColor(255, 255, 255)},
        {"034 187 170", false, QColor(34, 187, 170)},
        {"RGB: 1 2 3", false, QColor(1, 2, 3)},
        {"RGB:1 2 3", false, QColor(1, 2, 3)},
        {"RGB 1 2 3", false, QColor(1, 2, 3)},
        {"RGB1 2 3", false, QColor(1, 2, 3)},
        // Lowest 8 bits of each number.
        {"256 257 -1", false, QColor(0, 1, 255)},
        // Not three numbers: the default.
        {"1 2", false, QColor(0, 0, 0)},
        {"1 2", true, QColor(255, 255, 255)},
        {"1  2 3", true, QColor(255, 255, 255)},
        {"", false, QColor(0, 0, 0)},
        // One number that is not decimal: that component of the default.
        {"x 2 3", false, QColor(0, 2, 3)},
        {"1 0x10 3", true, QColor(1, 255, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor colour = ZQStyle_Farbe(QString::fromLatin1(c.text), c.white);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(colour.alpha(), 255);
    }
}

} // namespace
