// pelmora-gallery: every control of the kit on one page, in the built-in styles. A
// button switches between "classic" and "modern"; "--design NAME" starts in one (Qt
// keeps "--style" for its own widget styles) and
// "--zoom" shows the zoom strip. Used for the screenshot in the README and to look at
// a change to the controls without a server.

#include "core/diagnostics/language.h"
#include "ui/model/layout.h"
#include "ui/model/style.h"
#include "ui/widgets/scrollbox.h"
#include "ui/widgets/textfeld.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The page has no server behind it, so it stacks its own rows: children one below the
// other at the full width, or side by side in equal shares.
class Stack : public CZQContent {
public:
    // The direction is fixed at construction; the page and its sections each pick one when they
    // are made.
    explicit Stack(bool sideBySide, QWidget* parent = nullptr) : CZQContent(parent), FSideBySide(sideBySide) {}

    // Reparents the control into the stack and registers it as a child of the kit, then hands back
    // the same pointer with its own type, so callers can go on setting it up in one expression.
    template <typename T> T* add(T* control)
    {
        control->setParent(this);
        ZQ_AddChild(control);
        return control;
    }

protected:
    // Lays out the visible direct children and returns the stack's own height. Side by side with
    // an inner width of 300 and three children, each share is (300 - 2*8) / 3 = 94.67, so they
    // start at left, left+102.67 and left+205.33; one below the other, y grows by each height plus
    // the gap.
    double ZQ_DoResize() override
    {
        constexpr double gap = 8;
        const QMarginsF m = ZQ_Padding();
        const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
        QList<CZQCtrl_Base*> shown;
        // Only direct children count: a nested stack places its own children when it is resized
        // here.
        for (auto* child : findChildren<CZQCtrl_Base*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                shown.append(child);
        double y = m.top();
        double x = m.left();
        double rowHeight = 0;
        // With no shown children the share falls back to the full width, which keeps the division
        // away from zero.
        const double share = shown.isEmpty() ? inner : (inner - gap * (shown.size() - 1)) / shown.size();
        for (CZQCtrl_Base* child : shown) {
            // Each child gets only a width (-1 for the height) and reports the height it takes,
            // which decides where the next one goes.
            const double h = child->ZQ_Resize(FSideBySide ? share : inner, -1);
            child->ZQ_Move(x, y);
            if (FSideBySide) {
                x += share + gap;
                rowHeight = std::max(rowHeight, h);
            } else {
                y += h + gap;
            }
        }
        // Side by side the tallest child sets the height; one below the other, the last gap added
        // in the loop is taken off again.
        return FSideBySide ? m.top() + rowHeight + m.bottom() : y - gap + m.bottom();
    }

private:
    bool FSideBySide;
};

// A scroll box that shows a window of a fixed height of its content.
class FixedHeightBox : public CZQScrollbox {
public:
    explicit FixedHeightBox(double h) : FHeight(h) {}

protected:
    // Fixing the height before the resize means the scroll box always shows the same window
    // whatever the content needs.
    void ZQ_PreResize() override { FZQBase.ResizeHoehe = FHeight; }
    double ZQ_DoResize() override
    {
        // The base lays out and scrolls the content; its own height result is ignored and the
        // fixed height is reported to the parent stack.
        CZQScrollbox::ZQ_DoResize();
        return FHeight;
    }

private:
    double FHeight;
};

// Adds a text with the given style, "Text" when none is named, to the stack and returns it for
// further setup.
CZQText* text(Stack* into, const QString& content, const QString& style = u"Text"_s)
{
    auto* t = into->add(new CZQText);
    t->ZQ_SetStyleName(style);
    t->ZQ_Text().SetText(content);
    return t;
}

// The badge is always set, to "0" when the caller gives none.
CZQButton* button(Stack* into, const QString& value, int badge = 0)
{
    auto* b = into->add(new CZQButton);
    b->SetZQ_Value(value);
    b->SetBadge(QString::number(badge));
    return b;
}

class Gallery : public QMainWindow {
public:
    explicit Gallery(bool zoom)
    {
        setWindowTitle(u"pelmora – Steuerelemente"_s);
        FBox = new CZQScrollbox(this);
        FBox->setObjectName(u"Galerie"_s);
        FBox->SetShowTopBT(true);
        // The window decides the page's height; it scrolls within it.
        FBox->ZQ_SetAlign(TZQAlign::Client);
        setCentralWidget(FBox);

        // The page stacks its sections one below the other inside the window's scroll box.
        auto* page = new Stack(false);
        page->ZQ_Frame().SetRandAbstand(12);
        FBox->ZQ_AddChild(page);

        // Left empty here: restyle fills in the title with the current style's name.
        FTitle = text(page, QString(), u"Titel"_s);
        auto* switcher = button(page, QString());
        switcher->OnButtonClick = [this](CZQButton*) { switchStyle(); };

        text(page, u"Texte"_s, u"Titel"_s);
        auto* texts = page->add(new Stack(true));
        text(texts, u"Ein einfacher Text, der bei Bedarf in die nächste Zeile umbricht."_s);
        auto* bold = text(texts, u"Fett und zentriert"_s);
        bold->ZQ_Text().SchnellFormat(u"BC"_s);
        auto* limited = text(texts, u"Höchstens zwei Zeilen: der Rest dieses langen Textes wird mit "
                                    u"Auslassungszeichen abgeschnitten, damit nichts überläuft."_s);
        limited->ZQ_Text().SetZeilenBegrenzung(2);
        auto* coloured = text(page, u"Server-Text bleibt Text: <b>kein HTML</b>, <leer> bleibt sichtbar."_s);
        // The colour is passed as the space-separated string the text's setter takes.
        coloured->ZQ_Text().SetFarbe(u"034 120 110"_s);
        coloured->ZQ_Text().SetKursiv(true);

        text(page, u"Schaltflächen"_s, u"Titel"_s);
        auto* buttons = page->add(new Stack(true));
        button(buttons, u"{IP_32_HELP}Hilfe"_s);
        button(buttons, u"{BADGE:3}{IP_32_INFORMATION}Nachrichten"_s, 3);
        button(buttons, u"{IP_32_LIST}Aufgaben"_s, 12);
        button(buttons, u"Nur Text"_s);
        auto* narrow = page->add(new Stack(true));
        button(narrow, u"{IP_32_CANCEL}Abbrechen"_s);
        button(narrow, u"{IP_32_EXCLAMATION}"_s, 1);
        // The navigation buttons use the navigation bar's style instead of the plain button style.
        for (const char16_t* name : {u"IW_ZQ_NAVI_ZURUECK_64", u"IW_ZQ_NAVI_MENUE_64", u"IW_ZQ_NAVI_TOP_64"}) {
            auto* nav = button(narrow, u"{"_s + QString::fromUtf16(name) + u"}"_s);
            nav->ZQ_SetStyleName(u"NaviTop_Button"_s);
        }

        text(page, u"Bilder"_s, u"Titel"_s);
        auto* pictures = page->add(new Stack(true));
        for (const char16_t* name : {u"IP_32_HELP", u"IP_32_INFORMATION", u"IP_32_EXCLAMATION", u"IP_32_CANCEL",
                                     u"IP_32_LIST", u"FEHLT_AUF_DEM_SERVER"}) {
            auto* picture = pictures->add(new CZQBild);
            picture->ZQ_Bild().SetBild(QString::fromUtf16(name));
        }

        text(page, u"Textfeld (drei Zeilen, dann Bildlauf)"_s, u"Titel"_s);
        auto* field = page->add(new CZQTextFeld);
        field->ZQ_Text().SetZeilenBegrenzung(3);
        QStringList lines;
        // Twelve lines joined with CR LF against a limit of three, so the field has to scroll.
        for (int i = 1; i <= 12; ++i)
            lines.append(u"Zeile "_s + QString::number(i) + u": Ein Protokolleintrag des Servers"_s);
        field->ZQ_Text().SetText(lines.join(u"\r\n"_s));

        text(page, u"Bildlauf im Bildlauf: am Rand übernimmt die Seite"_s, u"Titel"_s);
        // A box fixed at 120 high holding twenty entries, so it scrolls inside the page that
        // scrolls too.
        auto* inner = page->add(new FixedHeightBox(120));
        inner->ZQ_Frame().SetRandFarbe(u"150 150 150"_s);
        auto* innerPage = new Stack(false);
        innerPage->ZQ_Frame().SetRandAbstand(6);
        inner->ZQ_AddChild(innerPage);
        for (int i = 1; i <= 20; ++i)
            text(innerPage, u"Eintrag "_s + QString::number(i));

        for (int i = 1; i <= 6; ++i)
            text(page, u"Weiter unten: Absatz "_s + QString::number(i) +
                           u". Nach oben führt die Schaltfläche am oberen Rand."_s);

        // Both are set before restyle, which reads them.
        FSwitcher = switcher;
        FZoom = zoom;
        restyle();
        // Return switches the style from the start.
        switcher->setFocus(Qt::OtherFocusReason);
    }

    void switchStyle()
    {
        // Toggles between the two: any current style other than "modern", including the standard
        // one, switches to "modern".
        Style_Laden(Style_AktuellerName() == u"modern"_s ? u"classic"_s : u"modern"_s);
        restyle();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base handles the resize first; the page is then laid out again at the new size.
        QMainWindow::resizeEvent(event);
        layOut();
    }

private:
    // Runs after every style change: refreshes the texts that show the style, reapplies every
    // style name, sets the zoom and lays out again.
    void restyle()
    {
        const QString style = Style_AktuellerName();
        FTitle->ZQ_Text().SetText(u"Steuerelemente – Stil „"_s + style + u"“"_s);
        FSwitcher->SetZQ_Value(u"Stil wechseln"_s);
        // Every control takes its class again, so that all groups look up the new table.
        QList<CZQCtrl_Base*> controls = FBox->findChildren<CZQCtrl_Base*>();
        // findChildren leaves out the scroll box itself, so it is added at the front to be
        // restyled first.
        controls.prepend(FBox);
        for (CZQCtrl_Base* control : controls)
            control->ZQ_SetStyleName(control->StyleName());
        FBox->SetZoomActive(FZoom);
        layOut();
    }

    void layOut()
    {
        // The metrics the object controller keeps for server windows.
        ZQ_Layout() = Ctrl_CalcDimensions(FBox->width(), FBox->height(), -1, -1);
        // The box is marked as needing a resize first, so the resize to its unchanged size is not
        // skipped.
        FBox->ZQ_NeedResize();
        FBox->ZQ_Resize(FBox->width(), FBox->height());
    }

    CZQScrollbox* FBox;
    CZQText* FTitle = nullptr;
    CZQButton* FSwitcher = nullptr;
    bool FZoom = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // Without the option the gallery starts in "classic".
    const QCommandLineOption style(u"design"_s, u"Built-in style to start with (classic, modern)."_s, u"name"_s,
                                   u"classic"_s);
    const QCommandLineOption zoom(u"zoom"_s, u"Switch zooming on (Ctrl+wheel, the zoom strip)."_s);
    parser.addOption(style);
    parser.addOption(zoom);
    parser.process(app);

    try {
        ZQSprache_Laden(ZQSprache_SystemSprache());
    } catch (const std::exception&) {
        // Without texts the top button shows its key; the gallery still works.
    }
    // The standard style is loaded first, so an unknown name from the command line leaves it in
    // place.
    Style_Laden(u"STANDARD"_s);
    if (!Style_Laden(parser.value(style)))
        qWarning("Unknown style; the standard style is shown.");

    // The zoom option only switches the zoom strip on; the style was already chosen above.
    Gallery gallery(parser.isSet(zoom));
    gallery.resize(900, 760);
    gallery.show();
    const int code = QApplication::exec();
    // The styles are released once the event loop has ended, before the program returns its exit
    // code.
    Style_Freigeben();
    return code;
}
