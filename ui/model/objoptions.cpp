/*
 * Reads the server's option strings. ZQOpt_Value finds a key's raw text in the normalized string,
 * and ZQOpt_Int, ZQOpt_Size and ZQOpt_FrameKeys build on it. The remaining functions parse size
 * and coordinate numbers and share a row's width among flow items and group boxes. No state is
 * kept between calls.
 */
#include "ui/model/objoptions.h"

#include "ui/model/ctrlprops.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

QString ZQOpt_Normalize(const QString& options)
{
    QString normal = options;
    if (!normal.startsWith(u';'))
        normal.prepend(u';');
    if (!normal.endsWith(u';'))
        normal.append(u';');
    return normal;
}

bool ZQOpt_Flag(const QString& options, const QString& flag)
{
    // Most controls carry no options: a table of thousands asks each several keys.
    if (!options.contains(flag))
        return false;
    // The ";" on both sides makes a flag match only as a whole item: "BADGE" does not match
    // "BADGE=3" or "NOBADGE".
    return ZQOpt_Normalize(options).contains(u';' + flag + u';');
}

QString ZQOpt_Value(const QString& options, const QString& key)
{
    // The same cheap test as in ZQOpt_Flag spares normalizing strings that cannot hold the key.
    if (!options.contains(key))
        return {};
    const QString normal = ZQOpt_Normalize(options);
    // The "=" form is taken whenever present, even if a ":" form of the key comes earlier.
    qsizetype at = normal.indexOf(u';' + key + u'=');
    if (at < 0)
        at = normal.indexOf(u';' + key + u':');
    if (at < 0)
        return {};
    // The value starts after the leading ";", the key and the separator: the key's length plus 2.
    const qsizetype start = at + key.size() + 2;
    if (start < normal.size() && normal.at(start) == u'"') {
        const qsizetype end = normal.indexOf(u'"', start + 1);
        // A quote without a closing one takes everything to the end of the normalized string.
        return end < 0 ? normal.mid(start + 1) : normal.mid(start + 1, end - start - 1);
    }
    const qsizetype end = normal.indexOf(u';', start);
    // The normalized string always ends in ";", so end is found and mid gets a length of zero or
    // more.
    return normal.mid(start, end - start);
}

namespace {

std::optional<double> readNumber(QString text)
{
    const QLocale system = QLocale::system();
    text = text.trimmed();
    // The group separator goes first: in a locale with "." for thousands and "," for decimals,
    // "1.234,5" becomes "1234,5", then "1234.5".
    if (!system.groupSeparator().isEmpty())
        text.remove(system.groupSeparator());
    text.replace(system.decimalPoint(), u"."_s);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

int ZQOpt_Int(const QString& options, const QString& key)
{
    // The rounding uses the usual default mode, half to even: "2.5" gives 2, "3.5" gives 4.
    const QString value = ZQOpt_Value(options, key);
    if (value.isEmpty())
        return 0;
    const std::optional<double> number = readNumber(value);
    if (!number)
        return 0;
    // Within int: a value from the server must not overflow the conversion.
    return static_cast<int>(std::clamp(std::nearbyint(*number), -2.0e9, 2.0e9));
}

int ZQOpt_Size(const QString& options, const QString& key)
{
    // A negative value becomes 0 (not set), and 250000 becomes 100000.
    return std::clamp(ZQOpt_Int(options, key), 0, ZQ_MaxServerSize);
}

double ZQ_TextGroesse(const QString& text, double standardSize)
{
    bool ok = false;
    // The copy takes only "," as the alternative decimal separator; the system locale plays no
    // part here.
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    if (!ok || value == 0 || !std::isfinite(value))
        return standardSize;
    // Example with standard size 10: "1,5" gives 15, "20" is held to factor 10 and gives 100,
    // "-300" is held to 200 points.
    if (value > 0)
        return standardSize * std::clamp(value, ZQ_TextFactorMin, ZQ_TextFactorMax);
    return std::clamp(-value, ZQ_TextPointsMin, ZQ_TextPointsMax);
}

void ZQOpt_FrameKeys(const QString& options, CZQCtrl_Frame_Props& frame)
{
    // Each key is applied on its own. RANDDICKE is stored as raw text and marks the frame changed
    // itself; the others go through setters.
    if (const QString v = ZQOpt_Value(options, u"RANDFARBE"_s); !v.isEmpty())
        frame.SetRandFarbe(v);
    if (const QString v = ZQOpt_Value(options, u"RANDDICKE"_s); !v.isEmpty()) {
        frame.RandDicke = v;
        frame.SetChanged(true);
    }
    if (const QString v = ZQOpt_Value(options, u"HINTERGRUNDFARBE"_s); !v.isEmpty())
        frame.SetFuellFarbe(v);
    if (const QString v = ZQOpt_Value(options, u"HINTERGRUNDVERLAUF"_s); !v.isEmpty())
        frame.SetFuellFarbeVerlauf(v);
    // A RANDABSTAND that is present but unreadable gives 0, still applied.
    if (!ZQOpt_Value(options, u"RANDABSTAND"_s).isEmpty())
        frame.SetRandAbstand(ZQOpt_Int(options, u"RANDABSTAND"_s));
}

int ZQOpt_GroupObjBreite(const QString& options)
{
    // Unlike ZQOpt_Value, no ";" is required in front, so the text is found wherever it occurs.
    const qsizetype at = options.indexOf(u"OBJBREITE="_s);
    if (at < 0)
        return 0;
    // 10 is the length of "OBJBREITE=".
    const qsizetype start = at + 10;
    const qsizetype end = options.indexOf(u';', start);
    bool ok = false;
    // Without a following ";", a length of -1 takes the rest of the string.
    const int value = options.mid(start, end < 0 ? -1 : end - start).trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

double ZQ_KoordZahl(const QString& text)
{
    QString plain = text.trimmed();
    plain.remove(u',');
    // Example: "1,200.5" becomes "1200.5"; "," alone becomes empty and gives 0.
    if (plain.isEmpty())
        return 0;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // An unreadable number gives 1, not 0 as the empty case does.
    if (!ok || !std::isfinite(value))
        return 1;
    return std::max(value, 0.0);
}

double ZQ_FlowItemBreite(double innerWidth, int count, double gap, double defWidth)
{
    const int n = std::max(count, 1);
    // Example: inner width 1000, 3 items, gap 5: (1000 - 10) / 3 = 330 after truncation, below a
    // standard of 350.
    const double width = std::trunc((innerWidth - (n - 1) * gap) / n);
    return std::max(1.0, std::min(width, defWidth));
}

int ZQ_FlowAnzahl(int wanted, int objProZeile)
{
    const int perRow = std::max(objProZeile, 1);
    // Example with 3 per row: wanted 2 gives 2; wanted 0, a negative value or 5 gives 3.
    return wanted <= 0 || wanted > perRow ? perRow : wanted;
}

double ZQ_GruppeBreite(int objBreite, double availWidth, int objProZeile, double defWidth, double gap)
{
    // Example: objBreite 2 with 3 per row, width 350, gap 5 gives 705; objBreite 3 or 0 takes the
    // whole row.
    if (objBreite > 0 && objBreite < objProZeile)
        return objBreite * defWidth + (objBreite - 1) * gap;
    return availWidth;
}
