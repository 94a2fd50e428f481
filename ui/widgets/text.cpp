/*
 * ZQ_TextPasstSchaetzung guesses whether a line fits a width by summing cached advances of
 * printable ASCII characters, leaving a band of ±10% around the width to real measuring. CZQText
 * resolves its text properties from its group, falling back to the style, in ZQ_Text_ApplyChanges.
 * LayoutFor breaks the shown text into lines for a width, cuts them to the line limit and caches
 * the last result. ZQ_DoResize and paintEvent both go through LayoutFor, so a width asked for
 * again is not laid out again. ZQ_Badge reuses the text as a square counter.
 */
#include "ui/widgets/text.h"

#include "ui/model/objoptions.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the cells for codes 32 to 126 are filled and read; a text with any other character is
// measured instead.
struct CharAdvances {
    QFont font;
    std::array<double, 128> advance{};
};

const CharAdvances& charAdvances(const QFont& font)
{
    // A handful of fonts serve a whole window (main thread only).
    static std::vector<CharAdvances> known;
    for (const CharAdvances& k : known)
        if (k.font == font)
            return k;
    // At most 16 fonts are kept, and the one added first is dropped when another arrives.
    if (known.size() >= 16)
        known.erase(known.begin());
    CharAdvances& k = known.emplace_back();
    k.font = font;
    const QFontMetricsF metrics(font);
    // Each font's table is filled once, so every later estimate for it is only lookups and a sum.
    for (char16_t c = 32; c < 127; ++c)
        k.advance[c] = metrics.horizontalAdvance(QChar(c));
    return k;
}

} // namespace

TZQTextPasst ZQ_TextPasstSchaetzung(const QFont& font, QStringView text, double width)
{
    // Letter spacing, word spacing and capital forms change widths the table does not know, so
    // such fonts are always measured.
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase)
        return TZQTextPasst::Messen;
    const CharAdvances& table = charAdvances(font);
    double sum = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 32 || c > 126)
            return TZQTextPasst::Messen;
        sum += table.advance[c];
    }
    // For width 100, a sum of 90 or less fits, 110 or more does not, and 95 is measured. An empty
    // text sums to 0 and fits any width of 0 or more.
    if (sum <= width * 0.9)
        return TZQTextPasst::Ja;
    if (sum >= width * 1.1)
        return TZQTextPasst::Nein;
    return TZQTextPasst::Messen;
}

CZQText::CZQText(QWidget* parent) : CZQCtrl_Base(parent), FECText(this)
{
    ZQ_SetStyleName(u"Text"_s);
}

void CZQText::ZQ_SetStyleName(const QString& name)
{
    CZQCtrl_Base::ZQ_SetStyleName(name);
    FECText.SetChanged(true);
}

void CZQText::ZQ_Text_ApplyChanges()
{
    FECText.SetCurrentStyle(FZQBase.Style.StyleZusatz);
    // Nothing is resolved again unless the properties were marked changed, for example by
    // ZQ_SetStyleName.
    if (!FECText.GetChanged())
        return;
    FECText.SetChanged(false);
    // What the group leaves open, the style fills in.
    QString text = FECText.GetText();
    if (text.isEmpty())
        text = ZQ_DisplayText(ZQ_StyleGet(u"Text"_s, QString(), false));
    QString family = FECText.GetSchriftart();
    if (family.isEmpty())
        family = ZQ_StyleGet(u"Text_Schriftart"_s, QString(), false);
    QString size = FECText.GetGroesse();
    if (size.isEmpty())
        size = ZQ_StyleGet(u"Text_Groesse"_s, u"1"_s, false);
    QString colour = FECText.GetFarbe();
    if (colour.isEmpty())
        colour = ZQ_StyleGet(u"Text_Farbe"_s, QString(), true);
    // Bold, italic and underline are on when either the group or the style says so, so the group
    // cannot switch off a style's bold; bold is on when the style does not name it.
    const bool bold = FECText.GetFett() || ZQ_StyleIsOn(u"Text_Fett"_s, true);
    const bool italic = FECText.GetKursiv() || ZQ_StyleIsOn(u"Text_Kursiv"_s, false);
    const bool underline = FECText.GetUnterstrichen() || ZQ_StyleIsOn(u"Text_Unterstrichen"_s, false);
    QString align = FECText.GetAusrichtung();
    if (align.isEmpty())
        align = ZQ_StyleGet(u"Text_Ausrichtung"_s, u"L"_s, true);
    QString vertAlign = FECText.GetVertAusrichtung();
    if (vertAlign.isEmpty())
        vertAlign = ZQ_StyleGet(u"Text_VertAusrichtung"_s, u"H"_s, false);
    int maxLines = FECText.GetZeilenBegrenzung();
    // A group limit of 0 means none set, so the style's limit is used. A negative group limit is
    // kept and clamped to 0 below, which means no limit at all.
    if (maxLines == 0)
        maxLines = ZQ_StyleGetInt(u"Text_ZeilenBegrenzung"_s, 0, false);

    FShownText = text;
    FMaxLines = std::max(maxLines, 0);
    // The cached layout is dropped because the text or font may have changed while the width did
    // not.
    FLayoutCacheWidth = -1;
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSizeF(ZQ_TextGroesse(size, QApplication::font().pointSizeF()));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    FFont = font;
    // No colour, or "NONE", falls back to the palette's window text colour.
    FColour = colour.isEmpty() || colour == u"NONE"_s ? palette().color(QPalette::WindowText) : ZQStyle_Farbe(colour);
    Qt::Alignment h = Qt::AlignLeft;
    if (align == u"C"_s)
        h = Qt::AlignHCenter;
    else if (align == u"R"_s)
        h = Qt::AlignRight;
    Qt::Alignment v = Qt::AlignTop;
    if (vertAlign == u"M"_s)
        v = Qt::AlignVCenter;
    else if (vertAlign == u"T"_s)
        v = Qt::AlignBottom;
    FAlignment = h | v;

    // The limit's height is fixed while no focus or hover row is in use, so that a text
    // does not change its height when the mouse passes over it.
    if (!FZQBase.Style.StyleAktiv) {
        const QFontMetricsF metrics(FFont);
        // For example, 3 lines at a spacing of 15.2 give ceil(45.6) = 46.
        FMaxTextHoehe = FMaxLines > 0 ? std::ceil(metrics.lineSpacing() * FMaxLines) : 0;
        ZQ_NeedResize();
    }
    update();
}

void CZQText::SetLineLimitOverride(int lines)
{
    if (lines == FLimitOverride)
        return;
    FLimitOverride = lines;
    // Only a resize is requested; the layout cache is keyed on the limit as well, so it needs no
    // reset here.
    setState(TZQBaseState::tzqbs_needResize, true);
}

namespace {

// A line ends where its text ends; its leading blanks are the server's indentation.
QString withoutTrailingBlanks(const QString& line)
{
    // Only trailing whitespace is removed, so "  a  " becomes "  a".
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

} // namespace

void CZQText::SetTrimming(bool on)
{
    if (on == FTrimming)
        return;
    FTrimming = on;
    FLayoutCacheWidth = -1;
    update();
}

CZQText::Lines CZQText::LayoutFor(double width) const
{
    // An override above 0 wins over the resolved limit.
    const int maxLines = FLimitOverride > 0 ? FLimitOverride : FMaxLines;
    // A cache hit needs both the width and the limit to be equal to the last call's.
    if (width == FLayoutCacheWidth && maxLines == FLayoutCacheLimit)
        return FLayoutCache;
    Lines result;
    const QFontMetricsF metrics(FFont);
    // A limit of exactly 1 turns wrapping off: each paragraph stays one line and is elided later
    // when trimming is on.
    const bool wrap = maxLines != 1;
    // CRLF is turned into LF before splitting, and an empty paragraph stays as an empty line so
    // blank lines take their height.
    const QStringList paragraphs = QString(FShownText).replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (!wrap || paragraph.isEmpty()) {
            result.lines.append(paragraph);
            continue;
        }
        // Most texts fit on one line; measuring them is much cheaper than a layout, and
        // the estimate cheaper still.
        const TZQTextPasst passt = ZQ_TextPasstSchaetzung(FFont, paragraph, width);
        if (passt == TZQTextPasst::Ja ||
            (passt == TZQTextPasst::Messen && metrics.horizontalAdvance(paragraph) <= width)) {
            result.lines.append(withoutTrailingBlanks(paragraph));
            continue;
        }
        QTextLayout layout(paragraph, FFont);
        QTextOption option;
        // Lines break at word boundaries first and inside a word only when the word alone is wider
        // than the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            result.lines.append(withoutTrailingBlanks(paragraph.mid(line.textStart(), line.textLength())));
        }
        layout.endLayout();
    }
    // With a limit of 2 and 5 lines, the first two are kept. The second is elided to the width
    // less the ellipsis's width, and the ellipsis is added unless the elided text already ends in
    // it.
    if (maxLines > 0 && result.lines.size() > maxLines) {
        result.lines = result.lines.mid(0, maxLines);
        // The last line shown says that more follows, whether or not it is full.
        if (FTrimming) {
            const QString ellipsis(QChar(0x2026));
            QString last = metrics.elidedText(result.lines.last(), Qt::ElideRight,
                                              std::max(0.0, width - metrics.horizontalAdvance(ellipsis)));
            if (!last.endsWith(ellipsis))
                last += ellipsis;
            result.lines.last() = last;
        }
    } else if (!wrap && FTrimming) {
        for (QString& line : result.lines)
            line = metrics.elidedText(line, Qt::ElideRight, width);
    }
    // The height counts every kept line, empty ones included.
    result.height = std::ceil(metrics.lineSpacing() * result.lines.size());
    FLayoutCache = result;
    FLayoutCacheWidth = width;
    FLayoutCacheLimit = maxLines;
    return result;
}

double CZQText::ZQ_DoResize()
{
    const double width = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    double height = LayoutFor(width).height;
    // The style's fixed height cap applies only without an override; with one, the height follows
    // the override's line count.
    if (FMaxTextHoehe > 0 && FLimitOverride == 0)
        height = std::min(height, FMaxTextHoehe);
    // A text is at least 10 high, plus its frame border.
    return std::max(height, 10.0) + ZQ_Frame_Rand();
}

void CZQText::paintEvent(QPaintEvent* event)
{
    CZQCtrl_Base::paintEvent(event);
    const QMarginsF m = ZQ_Padding();
    const QRectF area = QRectF(0, 0, ZQ_Width(), ZQ_Height()).marginsRemoved(m);
    const Lines laid = LayoutFor(area.width());
    const QFontMetricsF metrics(FFont);
    double y = area.top();
    // The whole block moves for vertical alignment; a block taller than the area starts above its
    // top and is clipped.
    if (FAlignment & Qt::AlignVCenter)
        y += (area.height() - laid.height) / 2;
    else if (FAlignment & Qt::AlignBottom)
        y += area.height() - laid.height;
    QPainter painter(this);
    painter.scale(ZQ_Scale(), ZQ_Scale());
    painter.setFont(FFont);
    painter.setPen(FColour);
    painter.setClipRect(area);
    const Qt::Alignment horizontal = FAlignment & Qt::AlignHorizontal_Mask;
    for (const QString& line : laid.lines) {
        painter.drawText(QRectF(area.left(), y, area.width(), metrics.lineSpacing()), horizontal | Qt::AlignVCenter,
                         line);
        y += metrics.lineSpacing();
    }
}

ZQ_Badge::ZQ_Badge(QWidget* parent) : CZQText(parent)
{
    ZQ_SetStyleName(u"Badge"_s);
    // Mouse events pass through the badge to the control beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    move(0, 0);
    hide();
}

void ZQ_Badge::SetBadge(const QString& text)
{
    bool ok = false;
    // The text is trimmed first, so " 3 " gives 3, while "abc" gives 0 and hides the badge.
    const int count = text.trimmed().toInt(&ok);
    SetBadge(ok ? count : 0);
}

void ZQ_Badge::SetBadge(int count)
{
    FCount = count;
    if (count <= 0) {
        hide();
        return;
    }
    // The count goes into the group's text properties, from where the shown text is resolved.
    FECText.SetText(count > 9 ? u"9+"_s : QString::number(count));
    ZQ_NeedResize();
    show();
}

double ZQ_Badge::ZQ_DoResize()
{
    // Measured on one line, then made square: a bubble, not a label.
    const QFontMetricsF metrics(TextFont());
    // For a line spacing of 16 and a "9+" 14 wide, the side is ceil(max(16, 18)) = 18 plus the
    // frame border.
    const double side =
        std::ceil(std::max(metrics.lineSpacing(), metrics.horizontalAdvance(ShownText()) + 4)) + ZQ_Frame_Rand();
    ZQ_SetSize(side, side);
    FZQBase.ResizeBreite = side;
    return side;
}
