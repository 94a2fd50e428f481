#pragma once

#include "protocol/wire.h"

#include <QString>
#include <QStringList>

class CZQCtrl_Frame_Props;

// The server's option strings: flags and key-value pairs separated by ";", for example
// "SINGLE_LINE;BADGE=3;RANDFARBE=0 0 0;". Any thread.

// ";" in front and at the end, unless there already.
QString ZQOpt_Normalize(const QString& options);
// ";flag;" occurs (exact case).
bool ZQOpt_Flag(const QString& options, const QString& flag);
// What follows the first ";key=" (else ";key:") up to the next ";"; a value starting
// with a double quote runs to the next double quote instead. Empty when missing.
QString ZQOpt_Value(const QString& options, const QString& key);
// The value as a decimal number, rounded; empty or unreadable gives 0. The system's
// thousands separator is dropped and its decimal separator accepted, next to ".".
int ZQOpt_Int(const QString& options, const QString& key);
// Sizes in pixels from the server stay within this, a hundred screens: sums of margins
// and widths stay far inside int, and no layout is asked for an absurd area.
inline constexpr int ZQ_MaxServerSize = 100000;
// The value as a size in pixels: ZQOpt_Int within 0..ZQ_MaxServerSize, where 0 (also for
// a negative value) means not set.
int ZQOpt_Size(const QString& options, const QString& key);

// A text's size item: a positive factor of the standard size within these, a negative
// value an absolute size in points within these.
inline constexpr double ZQ_TextFactorMin = 0.1;
inline constexpr double ZQ_TextFactorMax = 10;
inline constexpr double ZQ_TextPointsMin = 1;
inline constexpr double ZQ_TextPointsMax = 200;
// The font size a size text gives: a positive factor of the standard size, a negative
// value an absolute size ("-9" is 9 pt), both clamped to the ranges above; empty, 0,
// unreadable and non-finite values give the standard size. "." and "," are the decimal
// separator.
double ZQ_TextGroesse(const QString& text, double standardSize);

// The frame keys RANDFARBE, RANDDICKE, HINTERGRUNDFARBE, HINTERGRUNDVERLAUF and
// RANDABSTAND, each assigned when present.
void ZQOpt_FrameKeys(const QString& options, CZQCtrl_Frame_Props& frame);

// Group boxes read "OBJBREITE=n;" by plain search: the number after it up to the next
// ";", 0 when absent, unreadable or negative.
int ZQOpt_GroupObjBreite(const QString& options);

// The line break of server texts.
inline constexpr QChar ZQ_LB = wire::LineSep;

// A number of KOORD_LAYOUT: "." is the decimal point, "," is ignored; empty gives 0, an
// unreadable number 1; negative counts as 0.
double ZQ_KoordZahl(const QString& text);

// The width of every item of a flow: the inner width less the gaps between count items,
// shared out and truncated, at most the standard width; at least 1.
double ZQ_FlowItemBreite(double innerWidth, int count, double gap, double defWidth);
// The objects per row of a flow that wants `wanted` (0: as many as fit).
int ZQ_FlowAnzahl(int wanted, int objProZeile);
// The width of a group box of objBreite standard objects in a row of availWidth
// (0 or at least a whole row: the row).
double ZQ_GruppeBreite(int objBreite, double availWidth, int objProZeile, double defWidth, double gap);
