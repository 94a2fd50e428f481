/*
 * Loads named style tables of "key=value" lines from the Resources folder or the built-in
 * resources, and looks values up by full name, first in the current style, then in the standard
 * style. A lookup that misses can record the key, with the standard's value or empty, and write
 * the table back to its file marked as unreleased. Each control's TZQStyleState caches which state
 * row ("fh", ".h", "f." or "..") applies to its focus and hover. That choice is recomputed when
 * the style generation, the focus, the hover or the style name changes. The fallback to the
 * standard style exists only once Style_Laden has loaded it.
 */
#include "ui/model/style.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kStand = u"*STAND"_s;

// A style's entries in the order of its text; the first entry of a name wins, and the
// index finds it without walking the list (a window of many controls asks thousands of
// times).
struct StyleTable {
    QString name;
    QList<std::pair<QString, QString>> entries;
    // Maps each key to the index of its first entry; after the list is reordered the indices are
    // stale, so reindex must run.
    QHash<QString, qsizetype> first;

    void append(const QString& key, const QString& value)
    {
        entries.append({key, value});
        if (!first.contains(key))
            first.insert(key, entries.size() - 1);
    }

    const QString* find(const QString& key) const
    {
        const auto it = first.constFind(key);
        // The pointer into entries is valid only until the list changes; callers copy the value
        // right away.
        return it == first.constEnd() ? nullptr : &entries.at(*it).second;
    }

    void reindex()
    {
        first.clear();
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (!first.contains(entries.at(i).first))
                first.insert(entries.at(i).first, i);
    }
};

struct Store {
    std::shared_ptr<StyleTable> standard;
    std::shared_ptr<StyleTable> current;
};

Store& store()
{
    static Store s;
    return s;
}

StyleTable parse(const QString& name, const QByteArray& bytes)
{
    StyleTable table;
    table.name = name;
    QString text = QString::fromUtf8(bytes);
    // The byte order mark is removed so the first key does not start with it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" or starting with "=" are skipped; the value may hold further "="
        // signs.
        if (eq <= 0)
            continue;
        table.append(line.left(eq), line.mid(eq + 1));
    }
    return table;
}

// A style's name becomes part of a file name: only a plain name, letters, digits, "_"
// and "-" up to 64 characters, names one. It comes from the settings.
bool plainName(const QString& name)
{
    // The check c.unicode() < 128 limits letters and digits to ASCII, which together with the
    // short list of symbols keeps separators and dots out of the file name.
    return !name.isEmpty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-';
    });
}

QString styleFile(const QString& name)
{
    if (!plainName(name))
        return {};
    const QString folder = knownfolders::resourcesFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        return {};
    return folder + u"zqstyle_"_s + name + u".style"_s;
}

// A style file someone is still working on carries a mark in its version; it must not
// replace the built-in style.
bool released(const StyleTable& table)
{
    const QString* stand = table.find(kStand);
    // A table without a *STAND entry counts as released.
    return !stand || (!stand->contains(u"*UNKNOWN_ID*"_s) && !stand->contains(u"*NEW_ID*"_s));
}

std::shared_ptr<StyleTable> loadTable(const QString& name)
{
    auto table = std::make_shared<StyleTable>();
    table->name = name;
    if (const QString path = styleFile(name); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            StyleTable fromFile = parse(name, file.readAll());
            // An unreleased or empty file leaves the lookup to the built-in resource, which is
            // named in lower case.
            if (!released(fromFile))
                ZQJumpH_Info(u"Style '"_s + name + u"' wurde noch nicht freigegeben!"_s);
            else if (!fromFile.entries.isEmpty())
                return std::make_shared<StyleTable>(std::move(fromFile));
        }
    }
    QFile builtIn(u":/style/zqstyle_"_s + name.toLower() + u".style"_s);
    // The name check is repeated because styleFile also returns empty for a valid name when there
    // is no folder.
    if (plainName(name) && builtIn.open(QIODevice::ReadOnly))
        *table = parse(name, builtIn.readAll());
    return table;
}

// Appends the entry and, where a Resources folder exists, writes the style out with a
// version that marks it as unreleased, so that it serves as a worksheet for the style's
// author and never replaces the built-in style unnoticed.
void record(StyleTable& table, const QString& key, const QString& value)
{
    table.append(key, value);
    const QString path = styleFile(table.name);
    if (path.isEmpty())
        return;
    // Example for style "DARK": stand "DARK 3" becomes "DARK 3*NEED_UPDATE*"; a missing stand, or
    // one not starting with "DARK", becomes "*NEW_ID**NEED_UPDATE*".
    QString stand = table.find(kStand) ? *table.find(kStand) : QString();
    if (!stand.startsWith(table.name.toUpper()))
        stand = u"*NEW_ID*"_s;
    if (!stand.contains(u"*NEED_UPDATE*"_s))
        stand += u"*NEED_UPDATE*"_s;
    bool standFound = false;
    // Every *STAND entry is rewritten, duplicates included.
    for (auto& entry : table.entries) {
        if (entry.first == kStand) {
            entry.second = stand;
            standFound = true;
        }
    }
    if (!standFound)
        table.entries.append({kStand, stand});
    // The stable sort keeps duplicate keys in their text order, so the first one still wins; the
    // indices move, hence the reindex.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    table.reindex();

    QString text;
    for (const auto& [name, value] : std::as_const(table.entries))
        text += name + u'=' + value + u'\n';
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file in place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

// Counts loads and releases: a control's chosen row holds until the styles change.
std::atomic<int>& styleGeneration()
{
    static std::atomic<int> generation{0};
    return generation;
}

} // namespace

bool Style_Laden(const QString& name)
{
    // The generation is raised before anything can throw, so every cached state row is recomputed
    // afterwards.
    ++styleGeneration();
    ZQJumpScope scope(u"Style_Laden"_s);
    const QString wanted = name == u"STANDARD"_s ? ZQStyle_Standard : name;
    Store& s = store();
    std::shared_ptr<StyleTable> table = loadTable(wanted);
    const bool loaded = !table->entries.isEmpty();
    if (wanted == ZQStyle_Standard) {
        // Only the standard style must have content. Any other style just returns false and still
        // becomes current, with an empty table.
        if (!loaded)
            throw EZQException(u"Standard-Style '"_s + wanted + u"' konnte nicht geladen werden!"_s);
        s.standard = table;
    }
    // An empty current table makes every lookup fall through to the standard style.
    s.current = std::move(table);
    return loaded;
}

QString Style_Wert(const QString& fullName, bool noRecord)
{
    Store& s = store();
    if (s.current) {
        if (const QString* value = s.current->find(fullName))
            return *value;
    }
    QString value;
    bool inStandard = false;
    // When the current table is the standard one, the second search is skipped.
    if (s.standard && s.standard != s.current) {
        if (const QString* found = s.standard->find(fullName)) {
            value = *found;
            inStandard = true;
        }
    }
    // A miss is recorded into the current table with the value found in the standard, so the next
    // lookup finds it there. The standard table gets the key too, empty, when it lacks it as well.
    if (!noRecord) {
        if (s.current)
            record(*s.current, fullName, value);
        if (!inStandard && s.standard && s.standard != s.current)
            record(*s.standard, fullName, value);
    }
    return value;
}

void Style_Freigeben()
{
    ++styleGeneration();
    // Both tables are let go; the next lookups find nothing until a style is loaded again.
    store() = Store{};
}

QString Style_AktuellerName()
{
    return store().current ? store().current->name : QString();
}

QColor ZQStyle_Farbe(const QString& text, bool weissAlsVorgabe)
{
    const int fallback = weissAlsVorgabe ? 255 : 0;
    QString rest = text;
    // The prefixes are tried in order on what remains: "RGB: 255 0 0" loses "RGB: " and becomes
    // "255 0 0".
    for (const QString& prefix : {u"RGB: "_s, u"RGB:"_s, u"RGB "_s, u"RGB"_s})
        if (rest.startsWith(prefix))
            rest.remove(0, prefix.size());
    const QStringList parts = rest.split(u' ');
    // Example: "10 20" has two parts and gives white or black as the fallback.
    if (parts.size() != 3)
        return QColor(fallback, fallback, fallback);
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10);
        // Only the low byte counts: 256 gives 0 and -1 gives 255; an unreadable part gets the
        // fallback.
        rgb[i] = ok ? (value & 0xFF) : fallback;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void ZQ_StyleUpdateState(TZQStyleState& state, bool focused, bool hovered)
{
    const int generation = styleGeneration().load();
    // Nothing changed since the last call, so the cached row stands.
    if (state.CacheGeneration == generation && state.CacheFocused == focused && state.CacheHovered == hovered &&
        state.CacheName == state.StyleName)
        return;
    state.CacheGeneration = generation;
    state.CacheFocused = focused;
    state.CacheHovered = hovered;
    state.CacheName = state.StyleName;
    const QString aktiv = u".StyleAktiv"_s;
    // StyleAktiv is true while probing so that ZQ_StyleGet looks in the probed row. StyleZusatz is
    // set before each probe, so ZQ_StyleGet does not call back into this function.
    state.StyleAktiv = true;
    bool found = false;
    // The most specific row is tried first: focused and hovered, then hovered, then focused. A row
    // counts when its .StyleAktiv value is neither empty nor "N".
    if (focused && hovered) {
        state.StyleZusatz = u"fh"_s;
        found = ZQ_StyleIsOn(state, focused, hovered, aktiv, false);
    }
    if (!found && hovered) {
        state.StyleZusatz = u".h"_s;
        found = ZQ_StyleIsOn(state, focused, hovered, aktiv, false);
    }
    if (!found && focused) {
        state.StyleZusatz = u"f."_s;
        found = ZQ_StyleIsOn(state, focused, hovered, aktiv, false);
    }
    if (found)
        return;
    state.StyleAktiv = false;
    state.StyleZusatz = u".."_s;
    // Only this last probe records, so a missing "..*.StyleAktiv" is written to the style file.
    // When it is off, StyleZusatz stays empty, and ZQ_StyleGet returns defaults.
    if (!ZQ_StyleIsOn(state, focused, hovered, aktiv, true))
        state.StyleZusatz.clear();
}

QString ZQ_StyleGet(TZQStyleState& state, bool focused, bool hovered, const QString& property,
                    const QString& defaultValue, bool record)
{
    if (state.StyleName.isEmpty())
        return defaultValue;
    // An empty row means either not yet computed or style off; one update decides which.
    if (state.StyleZusatz.isEmpty()) {
        ZQ_StyleUpdateState(state, focused, hovered);
        if (state.StyleZusatz.isEmpty())
            return defaultValue;
    }
    // An empty property throws only once a style name and a row exist.
    if (property.isEmpty())
        throw EZQException(u"Style-Eigenschaft nicht angegeben!!"_s);
    const QString prefix = state.StyleName + u'*';
    QString result;
    // The active row is searched first and never recorded; the ".." row comes next and is recorded
    // when record is true. Example: style "BTN" in row ".h" asks for "BTN*.h*Farbe", then
    // "BTN*..*Farbe".
    if (state.StyleAktiv)
        result = Style_Wert(prefix + state.StyleZusatz + u'*' + property, true);
    if (result.isEmpty()) {
        // For .StyleAktiv itself, the second lookup asks the state row again instead of "..", this
        // time with recording as asked.
        const QString row = property == u".StyleAktiv"_s ? state.StyleZusatz : u".."_s;
        result = Style_Wert(prefix + row + u'*' + property, !record);
    }
    return result.isEmpty() ? defaultValue : result;
}

QString ZQ_StyleStateRowValue(const TZQStyleState& state, const QString& property)
{
    // Outside an active row this gives empty and never records.
    if (!state.StyleAktiv || state.StyleName.isEmpty() || state.StyleZusatz.isEmpty())
        return {};
    return Style_Wert(state.StyleName + u'*' + state.StyleZusatz + u'*' + property, true);
}

bool ZQ_StyleIsOn(TZQStyleState& state, bool focused, bool hovered, const QString& property, bool record)
{
    const QString value = ZQ_StyleGet(state, focused, hovered, property, QString(), record);
    // "N" means off; any other non-empty value means on.
    return !value.isEmpty() && value != u"N"_s;
}

int ZQ_StyleGetInt(TZQStyleState& state, bool focused, bool hovered, const QString& property, int defaultValue,
                   bool record)
{
    bool ok = false;
    // An empty or non-numeric value gives the default.
    const int value = ZQ_StyleGet(state, focused, hovered, property, QString(), record).toInt(&ok, 10);
    return ok ? value : defaultValue;
}
