/*
 * Answers deployment questions from a file that is read at the first question, falling back to a
 * built-in table of demo values. load() picks the file (PELMORA_DEPLOYMENT, else the program
 * folder) and current() caches it in loaded; each public function holds mutex while touching that
 * cache, and ZQDeployment_Reload deletes and rebuilds it.
 */
#include "core/storage/deployment.h"

#include "core/storage/inifile.h"
#include "core/threading/projectlock.h"
#include "platform/systemidentity.h"

#include <QFile>
#include <QHash>
#include <mutex>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QString keyOf(const QString& section, const QString& key)
{
    // Trimming and lowercasing make built-in lookups ignore case and blanks; the \x01 separator
    // keeps ("ab","c") and ("a","bc") apart.
    return section.trimmed().toLower() + u'\x01' + key.trimmed().toLower();
}

const QHash<QString, QString>& builtIn()
{
    // Built once on first use; the language makes that initialisation happen only once even across
    // threads.
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> v;
        v.insert(keyOf(u"Server"_s, u"Host"_s), u"localhost"_s);
        v.insert(keyOf(u"Server"_s, u"FixedIPv4"_s), u"127.0.0.1"_s);
        for (int i = 1; i <= 6; ++i)
            v.insert(keyOf(u"Server"_s, u"Internal"_s + QString::number(i)), u"10.0.0."_s + QString::number(i));
        v.insert(keyOf(u"Server"_s, u"InternalPrefix"_s), u"10."_s);
        v.insert(keyOf(u"Maker"_s, u"WebAddress"_s), u"https://pelmora.example.org"_s);
        // The bundled demo server's certificate (server/certs/demo.crt); a second pair
        // is for an organisation's certificate change-over.
        v.insert(keyOf(u"Certificates"_s, u"Serial1"_s), u"5A17C0DE01"_s);
        v.insert(keyOf(u"Certificates"_s, u"MD5_1"_s), u"DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93"_s);
        return v;
    }();
    return values;
}

struct Loaded {
    QString file;
    bool found = false;
    IniDocument document;
};

ZQMutex mutex;
Loaded* loaded = nullptr;

Loaded* load()
{
    auto* result = new Loaded;
    const QByteArray env = qgetenv("PELMORA_DEPLOYMENT");
    // An empty PELMORA_DEPLOYMENT counts as unset.
    result->file = env.isEmpty() ? platform::programFolder() + u"deployment.ini"_s : QString::fromLocal8Bit(env);
    QFile file(result->file);
    // A missing or unreadable file leaves found false and an empty document, so every lookup falls
    // through to the built-in table.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result->found = true;
    result->document = IniDocument::fromBytes(file.readAll());
    return result;
}

// The values, read at the first question. Under the lock.
const Loaded& current()
{
    if (!loaded)
        loaded = load();
    return *loaded;
}

// Deployment files are written by hand: blanks around a value are not part of it.
std::optional<QString> fileValue(const QString& section, const QString& key)
{
    const std::optional<QString> value = current().document.value(section, key);
    if (!value)
        return std::nullopt;
    return value->trimmed();
}

} // namespace

QString ZQDeployment_Value(const QString& section, const QString& key)
{
    std::lock_guard lock(mutex);
    // A key present in the file wins even when its trimmed value is empty; the built-in value is
    // used only when the key is absent.
    if (const std::optional<QString> value = fileValue(section, key))
        return *value;
    return builtIn().value(keyOf(section, key));
}

bool ZQDeployment_FileFound()
{
    std::lock_guard lock(mutex);
    return current().found;
}

QString ZQDeployment_FileValue(const QString& section, const QString& key)
{
    std::lock_guard lock(mutex);
    return fileValue(section, key).value_or(QString());
}

QString ZQDeployment_File()
{
    std::lock_guard lock(mutex);
    return current().file;
}

void ZQDeployment_Reload()
{
    std::lock_guard lock(mutex);
    delete loaded;
    loaded = load();
}
