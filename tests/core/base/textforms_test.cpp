/*
 * Checks ZQ_DisplayText against a table: 0x0080 becomes the euro sign, 0x009B becomes ›, and
 * 0x008A becomes CRLF. Line breaks at either end are trimmed, while spaces at either end are kept.
 */
#include "core/base/textforms.h"

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct DisplayCase {
    QString in;
    QString out;
};

class DisplayTextTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTest, ConvertsMarkersAndTrimsLineBreaks)
{
    EXPECT_EQ(ZQ_DisplayText(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextTest,
    ::testing::Values(DisplayCase{QString(), QString()}, DisplayCase{u"10 "_s + QChar(0x0080), u"10 €"_s},
                      DisplayCase{u"a"_s + QChar(0x008A) + u"b"_s, u"a\r\nb"_s},
                      DisplayCase{u"Menü"_s + QChar(0x009B) + u"Datei"_s, u"Menü›Datei"_s},
                      DisplayCase{QString(QChar(0x008A)) + u"mitte"_s + QChar(0x008A) + u"\n"_s, u"mitte"_s},
                      DisplayCase{u"\r\n\r\n"_s, QString()}, DisplayCase{u"  blanks stay  "_s, u"  blanks stay  "_s}));

} // namespace
