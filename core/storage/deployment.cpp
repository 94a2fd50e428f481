#include "core/storage/deployment.h"

#include "core/threading/projectlock.h"
#include "platform/systemidentity.h"

#include <QFile>
#include <QHash>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

QString keyOf(const QString& section, const QString& key)
{
    return section.trimmed().toLower() + u'\x01' + key.trimmed().toLower();
}

const QHash<QString, QString>& builtIn()
{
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
    QHash<QString, QString> values;
};

ZQMutex mutex;
Loaded* loaded = nullptr;

Loaded* load()
{
    auto* result = new Loaded;
    const QByteArray env = qgetenv("PELMORA_DEPLOYMENT");
    result->file = env.isEmpty() ? platform::programFolder() + u"deployment.ini"_s : QString::fromLocal8Bit(env);
    QFile file(result->file);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result->found = true;
    QString section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            result->values.insert(keyOf(section, line.left(eq)), line.mid(eq + 1).trimmed());
    }
    return result;
}

// The values, read at the first question. Under the lock.
const Loaded& current()
{
    if (!loaded)
        loaded = load();
    return *loaded;
}

} // namespace

QString ZQDeployment_Value(const QString& section, const QString& key)
{
    std::lock_guard lock(mutex);
    const QString k = keyOf(section, key);
    const auto it = current().values.constFind(k);
    if (it != current().values.constEnd())
        return *it;
    return builtIn().value(k);
}

bool ZQDeployment_FileFound()
{
    std::lock_guard lock(mutex);
    return current().found;
}

QString ZQDeployment_FileValue(const QString& section, const QString& key)
{
    std::lock_guard lock(mutex);
    return current().values.value(keyOf(section, key));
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
