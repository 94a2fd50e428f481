#include "core/diagnostics/language.h"

#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/threading/projectlock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringList>

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcLanguage, "pelmora.language")

const QString DefaultLanguage = u"de"_s;
const QString UnknownLanguage = u"--"_s;
const QString StampName = u"*STAND"_s;
const QString UnreleasedMarker = u"*UNKNOWN_ID*"_s;
const QString NewIdMarker = u"*NEW_ID*"_s;
const QString NeedUpdateMarker = u"*NEED_UPDATE*"_s;
// Keys are stored filled with blanks to this width; longer words are plain texts.
constexpr qsizetype KeyWidth = 15;

// One language table. The lines keep their file order because a table with added keys is
// written back as a whole and translators compare it line by line with the original; the
// index exists because every visible text of the client is a lookup here.
class LanguageTable {
public:
    static LanguageTable parse(const QByteArray& bytes)
    {
        static const QByteArray utf8Bom("\xEF\xBB\xBF");
        const QByteArrayView content =
            bytes.startsWith(utf8Bom) ? QByteArrayView(bytes).sliced(utf8Bom.size()) : QByteArrayView(bytes);
        QStringList lines = QString::fromUtf8(content).split(u'\n');
        // The line end after the last line does not open another one.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString& line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
        LanguageTable table;
        table.FLines = std::move(lines);
        table.rebuildIndex();
        return table;
    }

    // The text after the first "=" of the line whose name equals `name` ignoring case.
    std::optional<QString> value(const QString& name) const
    {
        const auto found = FIndex.constFind(name.toUpper());
        if (found == FIndex.cend())
            return std::nullopt;
        const QString& line = FLines.at(found.value());
        return line.sliced(line.indexOf(u'=') + 1);
    }

    // Replaces the text of an existing name or adds the line at the end.
    void setValue(const QString& name, const QString& text)
    {
        const QString line = name % u'=' % text;
        const auto found = FIndex.constFind(name.toUpper());
        if (found != FIndex.cend()) {
            FLines[found.value()] = line;
            return;
        }
        FLines.append(line);
        FIndex.insert(name.toUpper(), FLines.size() - 1);
    }

    // The stamp belongs on the first line; a table without one gets it there.
    void setStamp(const QString& stamp)
    {
        if (FIndex.contains(StampName)) {
            setValue(StampName, stamp);
            return;
        }
        FLines.prepend(StampName % u'=' % stamp);
        rebuildIndex();
    }

    QByteArray serialized() const
    {
        QString text;
        for (const QString& line : FLines)
            text += line % appinfo::CrLf;
        return text.toUtf8();
    }

private:
    void rebuildIndex()
    {
        FIndex.clear();
        FIndex.reserve(FLines.size());
        for (qsizetype i = 0; i < FLines.size(); ++i) {
            const qsizetype separator = FLines.at(i).indexOf(u'=');
            if (separator < 0)
                continue;
            // A name that occurs twice keeps its first text, as a sequential search would.
            const QString name = FLines.at(i).first(separator).toUpper();
            if (!FIndex.contains(name))
                FIndex.insert(name, i);
        }
    }

    QStringList FLines;
    QHash<QString, qsizetype> FIndex;
};

struct LanguageState {
    ZQSharedMutex lock;
    // Empty until a load succeeded; lookups without a table give the bare placeholder.
    std::optional<LanguageTable> table;
    QString current;
    bool fallbackFailed = false;
    QString systemLanguageOverride;
};

LanguageState& state()
{
    // Never destroyed: tasks may still look texts up while the process exits.
    static LanguageState* instance = new LanguageState;
    return *instance;
}

QString withLineBreaks(QString text)
{
    text.replace(appinfo::LineMarker, appinfo::CrLf);
    text.replace(u'|', appinfo::CrLf);
    return text;
}

QString withoutBlanks(const QString& key)
{
    QString result = key;
    result.remove(u' ');
    return result;
}

QString languageFileName(const QString& language)
{
    return u"zqsprache_"_s + language + u".lang"_s;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EZQException(u"Sprachdatei konnte nicht gelesen werden: "_s + file.errorString());
    return file.readAll();
}

bool isUnreleased(const QString& stamp)
{
    return stamp.contains(UnreleasedMarker) || stamp.contains(NewIdMarker);
}

// A language file in the Resources folder wins over the built-in table of the same
// language, but only once a translator has released it.
std::optional<LanguageTable> loadTable(const QString& language)
{
    const QString folder = knownfolders::resourcesFolder();
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(languageFileName(language));
        if (QFile::exists(path)) {
            try {
                LanguageTable table = LanguageTable::parse(readFile(path));
                if (isUnreleased(table.value(StampName).value_or(QString())))
                    throw EZQException(u"Sprachdatei wurde noch nicht freigegeben!"_s);
                return table;
            } catch (const EZQException& e) {
                // The built-in table of the same language is a better answer than
                // switching the user to another language.
                qCWarning(lcLanguage).noquote() << e.message() << path;
            }
        }
    }
    // Resource names are matched without regard to case; the resources are stored in
    // lower case.
    const QString resource = u":/lang/"_s + languageFileName(language).toLower();
    if (!QFile::exists(resource))
        return std::nullopt;
    try {
        return LanguageTable::parse(readFile(resource));
    } catch (const EZQException& e) {
        qCWarning(lcLanguage).noquote() << e.message() << resource;
        return std::nullopt;
    }
}

void saveTable(const LanguageTable& table, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EZQException(u"Sprachdatei konnte nicht gespeichert werden: "_s + path + u" ("_s + file.errorString() +
                           u')');
    }
    const QByteArray content = table.serialized();
    if (file.write(content) != content.size() || !file.commit()) {
        throw EZQException(u"Sprachdatei konnte nicht gespeichert werden: "_s + path + u" ("_s + file.errorString() +
                           u')');
    }
}

// Adds the placeholder of a missing key and, when the Resources folder is known, writes
// the table there so that translators find the keys they still have to fill in.
QString addMissingKey(const QString& paddedKey, const QString& key)
{
    const QString folder = knownfolders::resourcesFolder();
    LanguageState& s = state();
    std::unique_lock lock(s.lock);
    if (!s.table) {
        return u"["_s + s.current + u'*' + withoutBlanks(key) + u"*%1*%2*%3*%4*%5*%6*%7*%8*%9]"_s;
    }
    // Another thread may have added the key since the caller looked.
    if (const std::optional<QString> text = s.table->value(paddedKey))
        return withLineBreaks(*text);

    const QString placeholder = u"["_s + s.current + u'*' + withoutBlanks(key) + u"*%1*%2*%3*%4*%5*%6*%7*%8*%9*]"_s;
    s.table->setValue(paddedKey, placeholder);
    if (!folder.isEmpty()) {
        QString stamp = s.table->value(StampName).value_or(QString());
        // A table that does not carry the stamp of its own language is no longer the
        // released one; marking it unreleased keeps it from being loaded as such.
        if (!stamp.startsWith(s.current.toUpper()))
            stamp = NewIdMarker;
        if (!stamp.contains(NeedUpdateMarker))
            stamp += NeedUpdateMarker;
        s.table->setStamp(stamp);
        saveTable(*s.table, QDir(folder).filePath(languageFileName(s.current)));
    }
    return withLineBreaks(placeholder);
}

// Text of a marker "<Name:...>": the first occurrence of `opening` with a ">" after it.
// Returns an empty string when there is none.
QString firstMarker(const QString& text, const QString& opening)
{
    const qsizetype start = text.indexOf(opening);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(u'>', start + opening.size());
    if (end < 0)
        return {};
    return text.sliced(start, end - start + 1);
}

// Splits the inner part of a marker at the first "#"; without one there is no parameter.
std::pair<QString, QString> splitMarker(const QString& marker, const QString& opening)
{
    const QString inner = marker.sliced(opening.size(), marker.size() - opening.size() - 1);
    const qsizetype separator = inner.indexOf(u'#');
    if (separator < 0)
        return {inner, QString()};
    return {inner.first(separator), inner.sliced(separator + 1)};
}

} // namespace

QString ZQSprache_SystemSprache()
{
    {
        LanguageState& s = state();
        std::shared_lock lock(s.lock);
        if (!s.systemLanguageOverride.isEmpty())
            return s.systemLanguageOverride;
    }
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return UnknownLanguage;
    // The tables are named by two-letter codes; a language without one still gets its
    // own code so that a language file for it can be found.
    QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    if (code.isEmpty())
        code = QLocale::languageToCode(language);
    return code.isEmpty() ? UnknownLanguage : code.toLower();
}

void ZQSprache_SetSystemSpracheOverride(const QString& language)
{
    LanguageState& s = state();
    std::unique_lock lock(s.lock);
    s.systemLanguageOverride = language.trimmed().toLower();
}

void ZQSprache_Laden(const QString& language)
{
    ZQJumpScope scope(u"ZQSprache_Laden"_s);
    LanguageState& s = state();
    {
        std::shared_lock lock(s.lock);
        if (s.fallbackFailed)
            return;
    }

    QString requested = language.trimmed().toLower();
    if (requested.isEmpty() || requested == UnknownLanguage)
        requested = DefaultLanguage;
    const QString system = ZQSprache_SystemSprache();

    QStringList attempts{requested};
    if (requested != system && system != UnknownLanguage)
        attempts.append(system);
    if (attempts.last() != DefaultLanguage)
        attempts.append(DefaultLanguage);

    for (const QString& attempt : std::as_const(attempts)) {
        // Read outside the lock: lookups on tasks go on with the old table meanwhile.
        std::optional<LanguageTable> table = loadTable(attempt);
        if (!table)
            continue;
        std::unique_lock lock(s.lock);
        s.table = std::move(table);
        s.current = attempt;
        return;
    }

    {
        std::unique_lock lock(s.lock);
        s.fallbackFailed = true;
    }
    throw EZQException(u"Fallback beim Laden der Sprachdateien ist fehlgeschlagen!"_s);
}

QString ZQSprache_AktuelleSprache()
{
    LanguageState& s = state();
    std::shared_lock lock(s.lock);
    return s.current;
}

QString ZQSprache_Wert(const QString& key, bool isParam)
{
    if (key.isEmpty())
        return {};
    // Anything that cannot be a key is a plain text and passes through untouched.
    if (key.size() > KeyWidth || key.toUpper() != key || key.toLower() == key)
        return key;

    const QString paddedKey = key.leftJustified(KeyWidth, u' ');
    {
        LanguageState& s = state();
        std::shared_lock lock(s.lock);
        if (s.table) {
            if (const std::optional<QString> text = s.table->value(paddedKey))
                return withLineBreaks(*text);
        }
    }
    if (isParam)
        return key.trimmed();
    return addMissingKey(paddedKey, key);
}

QString ZQSprache_GetText(const QString& key, const QString& p1, const QString& p2, const QString& p3,
                          const QString& p4, const QString& p5, const QString& p6, const QString& p7, const QString& p8,
                          const QString& p9)
{
    const QString* const parameters[] = {&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9};
    QString text = ZQSprache_Wert(key, false);
    // In order: a translated parameter may itself contain a later "%i".
    for (int i = 0; i < 9; ++i) {
        const QString placeholder = u'%' + QString::number(i + 1);
        if (text.contains(placeholder))
            text.replace(placeholder, ZQSprache_Wert(*parameters[i], true));
    }
    // Empty trailing parameters of a missing key's placeholder leave a run of "*".
    while (text.contains(u"**]"_s))
        text.replace(u"**]"_s, u"*]"_s);
    return text;
}

QString ZQDebug_FehlerText(const QString& text)
{
    static const QString errorOpening = u"<Error:"_s;
    static const QString valueOpening = u"<Wert:"_s;
    QString result = text;

    for (QString marker = firstMarker(result, errorOpening); !marker.isEmpty();
         marker = firstMarker(result, errorOpening)) {
        auto [code, parameter] = splitMarker(marker, errorOpening);
        code = code.toUpper();
        // Older servers and file operations still send these spellings.
        if (code == u"NO_PERMISSION"_s)
            code = u"NO_PERM"_s;
        else if (code == u"NICHT_VORHANDEN"_s)
            code = u"NOT_EXIST"_s;
        else if (code == u"ANGABE_UNGUELTIG"_s)
            code = u"INVALID"_s;
        // The parameter names a key, except for a technical code, which is shown as sent.
        if (code != u"TCODE"_s)
            parameter = parameter.toUpper();
        result.replace(marker, ZQSprache_GetText(u"E_"_s + code, parameter) + appinfo::LineMarker);
    }

    for (QString marker = firstMarker(result, valueOpening); !marker.isEmpty();
         marker = firstMarker(result, valueOpening)) {
        const auto [name, value] = splitMarker(marker, valueOpening);
        result.replace(marker, ZQSprache_GetText(u"E_WERT"_s, name.toUpper(), value) + appinfo::LineMarker);
    }
    return result;
}

void ZQSprache_Freigeben()
{
    LanguageState& s = state();
    std::unique_lock lock(s.lock);
    s.table.reset();
    s.current.clear();
    s.fallbackFailed = false;
}
