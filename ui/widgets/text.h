#pragma once

#include "ui/widgets/ctrlbase.h"

#include <QColor>
#include <QFont>
#include <QStringList>

// Whether a line of text fits a width, judged from a table of character widths kept per
// font: a table of thousands of cells measures each text, and shaping is the costly
// part. Kerning and ligatures change a line's width by far less than the margin left;
// texts near the width, outside printable ASCII or in a spaced font are measured.
enum class TZQTextPasst { Ja, Nein, Messen };
TZQTextPasst ZQ_TextPasstSchaetzung(const QFont& font, QStringView text, double width);

// A text with the text properties of its group, completed from the style: font,
// size factor, colour, weight, alignment and a line limit whose last line ends in an
// ellipsis. Paints itself; no label child. Main thread.
class CZQText : public CZQCtrl_Base, public IZQCtrl_Text {
public:
    explicit CZQText(QWidget* parent = nullptr);

    CZQCtrl_Text_Props& ZQ_Text() override { return FECText; }
    // Another class brings other text properties along.
    void ZQ_SetStyleName(const QString& name) override;

    // The text as it is laid out for a width: the lines shown (the last one elided when
    // the limit cut the text) and their height.
    struct Lines {
        QStringList lines;
        double height = 0;
    };
    Lines LayoutFor(double width) const;
    // Lays out with this line limit instead of the group's until set back to 0, without
    // touching the group (a button measures its caption on one line this way).
    void SetLineLimitOverride(int lines);
    // Off: lines beyond the width or the line limit are cut off as they stand, without
    // the ellipsis. On by default.
    void SetTrimming(bool on);

    // What the text group and the style resolved to, for painting and tests.
    const QFont& TextFont() const { return FFont; }
    QColor TextColour() const { return FColour; }
    Qt::Alignment TextAlignment() const { return FAlignment; }
    double MaxTextHoehe() const { return FMaxTextHoehe; }
    // The line limit in force: the group's, else the style's; 0 without one.
    int LineLimit() const { return FMaxLines; }
    QString ShownText() const { return FShownText; }

protected:
    void ZQ_Text_ApplyChanges() override;
    double ZQ_DoResize() override;
    void paintEvent(QPaintEvent* event) override;

    CZQCtrl_Text_Props FECText;

private:
    QString FShownText;
    QFont FFont;
    QColor FColour;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignTop;
    int FMaxLines = 0;
    bool FTrimming = true;
    int FLimitOverride = 0;
    // The height of FMaxLines lines; 0 without a limit.
    double FMaxTextHoehe = 0;
    // The last layout: painting and measuring ask for the same width again and again.
    mutable Lines FLayoutCache;
    mutable double FLayoutCacheWidth = -1;
    mutable int FLayoutCacheLimit = -1;
};

// The small counter bubble of buttons and navigation: hidden at 0, "9+" above 9, as
// wide as it is high. Sits at the top left corner of its owner.
class ZQ_Badge : public CZQText {
public:
    explicit ZQ_Badge(QWidget* parent = nullptr);
    // Text that is not a number counts as 0.
    void SetBadge(const QString& text);
    void SetBadge(int count);
    int Count() const { return FCount; }

protected:
    double ZQ_DoResize() override;

private:
    int FCount = 0;
};
