/*
 * Keeps the switchable debug categories and one log file in the Debug folder, written as UTF-16
 * with a byte-order mark. Entries pass through WriteToConsole, which filters by activity and
 * category, to writeLocked. writeLocked hands a shortened copy to the UI hook and appends the full
 * line to the file. Two locks split the work: the re-entrant WriteLock serialises writing,
 * starting and ending, while FStateMutex guards options and file state only briefly, and is always
 * taken inside the write lock. Hooks run without FStateMutex held. Entries reach the file only
 * between Debug_Start and Debug_Ende.
 */
#include "core/files/zqdebug.h"

#include "core/threading/projectlock.h"

#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/ownerfile.h"
#include "core/files/pathresolver.h"

#include <chrono>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Raw literal pairs; the constructor turns each one into an option, inactive at first.
struct Category {
    const char16_t* kennung;
    const char16_t* beschreibung;
};

// The order is the debug panel's order.
constexpr Category kCategories[] = {
    {u"EXCEPTION", u"Ausnahmefehler/Abstürze"},
    {u"JUMPH", u"Jump-Historie"},
    {u"STOPUHR", u"Stopuhr (TimeProfiling)"},
    {u"DEVINFO", u"Geräteinformation"},
    {u"TIME", u"Geschwindigkeit"},
    {u"TCP", u"Kommunikationsprotokoll"},
    {u"TCPLOCK", u"Kommunikation-SperrKontrolle"},
    {u"TCPSTATUS", u"Statusmeldungen während Kommunikation"},
    {u"GETOBJ", u"Objektermittlung (GetObjektByName)"},
    {u"OC", u"Objektaktionen (OnChange)"},
    {u"DB", u"Datenbanksteuerung"},
    {u"RESIZE", u"Größenberechnung/-anpassungen"},
    {u"ZOOM", u"Zoomfunktion"},
    {u"TEXTCALC", u"Textberechnungen (Höhe)"},
    {u"VKB", u"VirtualKeyboard"},
    {u"FOC_CHANGE", u"Fokus: Verlauf"},
    {u"FOC_SET", u"Fokus: manuelles Setzen"},
    {u"FOC_VP", u"Fokus: Scrollverhalten\\-manipulation"},
    {u"MOUSE", u"Mausverhalten (Bewegungen/Klicks)"},
    {u"GESTURES", u"Fingerbewegungen (Mobil)"},
    {u"EI_NR", u"EingabeObjekt(Nummer): Formatsprüfung"},
    {u"EI_NR_CHECK", u"EingabeObjekt(Nummer): Prüfung ChangeTracking"},
    {u"STATUS", u"Statusmeldungen"},
    {u"TASK", u"Tasks/Threadding"},
};

// File lines longer than this are cut, and their original length is appended.
constexpr qsizetype kFileLineLimit = 102400;
constexpr qsizetype kMemoLimit = 1250;

// A file name the server may choose: no folders, no placeholders, nothing to climb out
// of the Debug folder with.
bool isPlainFileName(const QString& name)
{
    // Rejecting "." and ".." keeps the name from standing for the Debug folder or its parent.
    if (name.isEmpty() || name.size() > 255 || name == u"."_s || name == u".."_s)
        return false;
    // Control characters such as a newline are refused as well.
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u'*' || c.unicode() < 0x20)
            return false;
    return true;
}

QByteArray utf16le(const QString& text)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "log files are written in the machine's UTF-16 order");
    // Copies the raw code units, two bytes each: "Ab" becomes 41 00 62 00. This matches the FF FE
    // mark that Debug_Start writes.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

// The lock is re-entrant per thread. The owner only deepens FDepth, while other threads wait on
// FFree until the depth reaches zero or the timeout passes. Every successful entry, re-entry
// included, is reported to zqlock and matched by Released in unlock.
bool CZQDebug::WriteLock::tryLockFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    const auto self = std::this_thread::get_id();
    if (FDepth > 0 && FOwner == self) {
        ++FDepth;
        zqlock::Acquired();
        return true;
    }
    if (!FFree.wait_for(lock, timeout, [this] { return FDepth == 0; }))
        return false;
    FOwner = self;
    FDepth = 1;
    zqlock::Acquired();
    return true;
}

void CZQDebug::WriteLock::lock()
{
    // Retries hour-long waits, so lock() blocks until it gets the lock; lock_guard relies on this.
    while (!tryLockFor(std::chrono::hours(1))) {
    }
}

void CZQDebug::WriteLock::unlock()
{
    zqlock::Released();
    {
        std::lock_guard lock(FMutex);
        // Only the last nested unlock frees the owner and wakes one waiter; the wake-up happens
        // after FMutex is released.
        if (--FDepth > 0)
            return;
        FOwner = std::thread::id();
    }
    FFree.notify_one();
}

CZQDebug::CZQDebug()
{
    ZQJumpScope scope(u"CZQDebug.Create"_s);
    // Options keep the table's order. SVCTASK exists only in push service mode, and EXCEPTION
    // starts switched on.
    for (const Category& c : kCategories)
        Option_Add(QString::fromUtf16(c.kennung), QString::fromUtf16(c.beschreibung));
    if (shellvalues::PushServiceMode())
        Option_Add(u"SVCTASK"_s, u"Service-Task"_s);
    Option_Set(u"EXCEPTION"_s, true);
    ZQDebug_Register(this);
}

CZQDebug::~CZQDebug()
{
    // Unregisters before closing the file, so the closing entry is written while the object still
    // exists.
    ZQDebug_Register(nullptr);
    Debug_Ende();
}

void CZQDebug::notify(const CZQDebug_Option& option) const
{
    if (const auto& hook = ZQMain_Hooks()->OnDebugOption)
        hook(option);
}

void CZQDebug::Option_Add(const QString& kenn, const QString& beschr)
{
    // Duplicates are not checked; Option_Set and Option_Get act on the first entry with that name.
    CZQDebug_Option option{kenn, beschr, false};
    {
        std::lock_guard lock(FStateMutex);
        FOptions.append(option);
    }
    notify(option);
}

void CZQDebug::Option_Set(const QString& opt, bool val)
{
    std::optional<CZQDebug_Option> changed;
    {
        std::lock_guard lock(FStateMutex);
        for (CZQDebug_Option& option : FOptions)
            if (option.Kennung == opt) {
                option.Aktiv = val;
                changed = option;
                break;
            }
    }
    // An unknown name changes nothing and notifies no one.
    if (changed)
        notify(*changed);
}

void CZQDebug::OptionsReset()
{
    QList<CZQDebug_Option> all;
    {
        std::lock_guard lock(FStateMutex);
        // Everything except EXCEPTION is switched off, and every option is then reported,
        // including unchanged ones.
        for (CZQDebug_Option& option : FOptions)
            option.Aktiv = option.Kennung == u"EXCEPTION"_s;
        all = FOptions;
    }
    for (const CZQDebug_Option& option : all)
        notify(option);
}

bool CZQDebug::Option_Get(const QString& opt) const
{
    // In push service mode a fixed set answers, whatever the stored flags say.
    if (shellvalues::PushServiceMode())
        return opt.isEmpty() || opt == u"EXCEPTION"_s || opt == u"SVCTASK"_s || opt == u"TCP"_s ||
               opt.startsWith(u"Service"_s);
    // An empty category is always on, so Enabled("") depends only on whether logging is active.
    if (opt.isEmpty())
        return true;
    std::lock_guard lock(FStateMutex);
    for (const CZQDebug_Option& option : FOptions)
        if (option.Kennung == opt)
            return option.Aktiv;
    return false;
}

QList<CZQDebug_Option> CZQDebug::Options() const
{
    std::lock_guard lock(FStateMutex);
    return FOptions;
}

bool CZQDebug::Aktiv() const
{
    std::lock_guard lock(FStateMutex);
    return FAktiv;
}

QString CZQDebug::AktuelleDebugDatei() const
{
    std::lock_guard lock(FStateMutex);
    return FAktiv ? FDbg_File : QString();
}

bool CZQDebug::Enabled(const QString& category) const
{
    return Aktiv() && Option_Get(category);
}

void CZQDebug::Debug_Start(const QString& datei_name)
{
    ZQJumpScope scope(u"CZQDebug.Debug_Start"_s);
    if (Aktiv()) {
        const QString running = [this] {
            std::lock_guard state(FStateMutex);
            return FDbg_File_Name;
        }();
        // A running log keeps its file when no name is given or the same name is asked for again;
        // any other name ends it first.
        if (datei_name.isEmpty() || datei_name == running)
            return;
        Debug_Ende();
    }
    const QString name = datei_name.isEmpty() ? u"DEBUG_Client_"_s + ZQDebug_FullTimeStamp() + u".zqlog"_s : datei_name;
    // Throws before any file is touched, so the current state stays as it was.
    if (!isPlainFileName(name))
        throw EZQException(u"Ungültiger Dateiname für das Debug-Protokoll: '"_s + name + u"'"_s);
    const QString path = ZQFile_Pfad(u"*Debug*"_s + name);
    {
        // The write lock keeps writers out while the stream and name are swapped in.
        std::lock_guard write(FWriteMutex);
        auto stream = std::make_unique<QFile>(path);
        QString error = ZQFile_OpenOwnerOnly(*stream, QIODevice::WriteOnly | QIODevice::Truncate);
        // The FF FE mark starts the file. If opening or writing the mark fails, the file is
        // removed, and the exception leaves the state unset.
        if (error.isEmpty() && stream->write("\xFF\xFE", 2) != 2)
            error = stream->errorString();
        if (!error.isEmpty()) {
            stream.reset();
            QFile::remove(path);
            throw EZQException(u"Debug-Datei '"_s + path + u"' konnte nicht angelegt werden: "_s + error);
        }
        stream->flush();
        std::lock_guard state(FStateMutex);
        FStream = std::move(stream);
        FDbg_File = path;
        // Remembers the caller's name rather than the generated one, so a later Debug_Start with
        // the same name is recognised.
        FDbg_File_Name = datei_name.isEmpty() ? name : datei_name;
        FAktiv = true;
    }
    // Runs after both locks are released. Its empty category passes Option_Get.
    notifyModus(true);
    WriteToConsole(QString(), QString(), u"Debug wurde gestartet - Ablage = '"_s + path + u"'"_s, true);
}

void CZQDebug::Debug_Ende()
{
    ZQJumpScope scope(u"CZQDebug.Debug_Ende"_s);
    // Waits for a writer in progress: the file is never closed under it.
    bool warAktiv = false;
    {
        // The closing entry is written before FAktiv is cleared, which writeLocked does not check.
        std::lock_guard write(FWriteMutex);
        warAktiv = Aktiv();
        if (warAktiv)
            writeLocked(QString(), QString(), u"Debug-Modus wird beendet"_s, true);
        std::lock_guard state(FStateMutex);
        if (FStream) {
            FStream->close();
            if (!FAktiv)
                QFile::remove(FDbg_File);
            FStream.reset();
        }
        FDbg_File.clear();
        FDbg_File_Name.clear();
        FAktiv = false;
    }
    // Only a log that was actually running reports its end.
    if (warAktiv)
        notifyModus(false);
}

void CZQDebug::notifyModus(bool aktiv) const
{
    if (const auto& hook = ZQMain_Hooks()->OnDebugModus)
        hook(aktiv);
}

void CZQDebug::WriteToConsole(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain)
{
    // Checked before the lock, so filtered entries never wait for it.
    if (!Enabled(opt))
        return;
    // About half a second, then the entry is dropped rather than holding up its thread.
    if (!FWriteMutex.tryLockFor(std::chrono::milliseconds(500)))
        return;
    writeLocked(opt, aufruf, txt, SendToMain);
    FWriteMutex.unlock();
}

void CZQDebug::writeLocked(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain)
{
    try {
        QString head = u"*"_s + opt + u"("_s + aufruf + u")"_s;
        // Example: opt "TCP" with aufruf "Send" gives "*TCP(Send)", ten characters padded with 30
        // stars to 40.
        if (head.size() < 40)
            head += QString(40 - head.size(), u'*');
        QString text = txt;
        text.replace(appinfo::LineMarker, appinfo::CrLf);
        const QString line = ZQDebug_ShortTimeStamp() + u">"_s + head + text;
        {
            std::lock_guard state(FStateMutex);
            // Stores the raw text, not the formatted line.
            FDbg_Writing_Txt = txt;
        }
        if (SendToMain)
            if (const auto& hook = ZQMain_Hooks()->OnDebugLine)
                hook(opt, MemoText(line));
        QFile* stream = nullptr;
        {
            std::lock_guard state(FStateMutex);
            // The pointer stays valid after the state lock because the caller holds the write
            // lock, and Debug_Start and Debug_Ende need that lock to replace or reset the stream.
            stream = FStream.get();
        }
        if (stream) {
            stream->write(utf16le(FileLine(ZQDebug_FullTimeStamp(), line)));
            stream->flush();
        }
    } catch (...) {
        // A failing entry is dropped; logging must never take its caller down.
    }
}

QString CZQDebug::MemoText(const QString& line)
{
    QString memo = line;
    const QString lineBreak = appinfo::CrLf + u"> "_s;
    // Positions count the breaks already inserted, so each later break moves further along the
    // original text.
    for (const qsizetype at : {250, 500, 750, 1000})
        if (memo.size() > at)
            memo.insert(at, lineBreak);
    // After the breaks, anything past 1250 characters is cut and a marker is added.
    if (memo.size() > kMemoLimit)
        memo = memo.left(kMemoLimit) + appinfo::CrLf + u"... -> More Data"_s;
    memo.replace(QChar(0x0002), u'|');
    return memo;
}

QString CZQDebug::FileLine(const QString& stamp, const QString& line)
{
    // Example: a line of 102401 characters keeps 102400 of them, followed by " ...(102401)".
    if (line.size() > kFileLineLimit)
        return stamp + u" - "_s + line.left(kFileLineLimit) + u" ...("_s + QString::number(line.size()) + u")"_s +
               appinfo::CrLf;
    return stamp + u" - "_s + line + appinfo::CrLf;
}
