#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class CDeviceInfo;
class CZQDebug;
class IZQDatenbank;

// What the settings, clipboard, debug and test commands reach outside the process-wide
// shell values: the keep-alive timer, the session client, the file controller, the text
// group defaults and the push integration. An empty member is a service that is not
// there; a command that needs it answers "!FEHLER!" U+0003 "Funktion nicht verfügbar"
// instead of answering "OK" for something that did not happen. The exceptions are
// PushToken (no push integration means there is no token: "<NO_TOKEN>"), Wait (sleeps
// the calling thread) and Now (the local clock).
struct ZQSettingsCommandServices {
    // Keep-alive timer.
    std::function<void(int seconds)> SetTimeout;
    std::function<void(int seconds)> SetServerTimeout;
    std::function<void(bool pending)> SendResize;
    std::function<QString()> GetResizeInfos;

    // Session client. SetReconnect with empty text switches resumption off.
    std::function<void(const QString& secureId)> SetReconnect;
    std::function<bool()> ResumptionAllowed;
    // Drops the connection, which starts a resume.
    std::function<void()> Disconnect;
    std::function<QString()> ConnectionProtocol;

    // File controller.
    std::function<QString(const QString& aktion)> SetDeinstallBereinigen;
    std::function<void(const QString& fid)> SetFID;

    // The stored-credentials answer of the auto login.
    std::function<QString()> StoredCredentials;
    // Default of the text group's RK_Export for controls created afterwards.
    std::function<void(bool autoExport)> SetTextRKExportDefault;
    // The device's push token; empty when there is none.
    std::function<QString()> PushToken;

    // Pauses of the test functions and the clipboard; empty sleeps the calling thread.
    std::function<void(int millis)> Wait;
    // The local time; empty asks the system clock.
    std::function<QDateTime()> Now;
};

// The handlers of "SET_SETTINGS", "GET_SETTINGS", "CLIPBOARD", "DEBUG" and "TESTFUNC".
// Each returns the answer text for the server. Parameters are read with ZQParam, so a
// parameter the server did not send raises EZQParameterFehlt and the dispatcher keeps
// its preset answer. Run on the send operation's worker task (any thread except that
// the clipboard needs a running main thread when called from elsewhere).
class CZQSettingsCommands {
public:
    // Every pointer may be null; commands that need the object then answer that the
    // function is not available. The objects must outlive this one.
    CZQSettingsCommands(ZQSettingsCommandServices services, IZQDatenbank* datenbank, CZQDebug* debug,
                        CDeviceInfo* deviceInfo);

    QString Befehl_Set_Settings(const QStringList& p);
    QString Befehl_Get_Settings(const QStringList& p);
    QString Befehl_ClipBoard(const QStringList& p);
    QString Befehl_Debug(const QStringList& p);
    QString Befehl_Testfunktionen(const QStringList& p);

    // The answer text of a missing service.
    static QString NichtVerfuegbar();
    // "yyyyMMdd_HHmm_sszzz" "_" whole hours of the offset from UTC (negative west).
    static QString LocalTimeText(const QDateTime& now);
    // Clipboard text → the 8-bit Base64 form that travels to the server, and back.
    static QString ClipboardToWire(const QString& text);
    static QString ClipboardFromWire(const QString& base64);

private:
    struct SubCommand;
    struct SubTable;
    // nullptr for a command these handlers do not serve.
    static const SubTable* tableOf(QStringView command);
    QString run(const SubTable& table, const QStringList& p);
    void wait(int millis) const;

    QString setMaintenance(const QStringList& p);
    QString setTimeout(const QStringList& p);
    QString setSessionId(const QStringList& p);
    QString setTextRKAutoExport(const QStringList& p);
    QString setLanguage(const QStringList& p);
    QString setShellValue(const QStringList& p);
    QString setFid(const QStringList& p);
    QString setLogin(const QStringList& p);
    QString setReconnect(const QStringList& p);
    QString setDbSystem(const QStringList& p);
    QString dbSystemSet(const QString& key, const QString& value);

    QString getAutoLogin(const QStringList& p);
    QString getPushToken(const QStringList& p);
    QString getLocalTime(const QStringList& p);
    QString getDeviceInfos(const QStringList& p);
    QString getDbSystem(const QStringList& p);
    QString getResizeInfos(const QStringList& p);
    QString dbSystemGet(const QString& key);

    QString readClipboard(const QStringList& p);
    QString writeClipboard(const QStringList& p);

    QString debugStart(const QStringList& p);
    QString debugClear(const QStringList& p);
    QString debugEnd(const QStringList& p);
    void clearDebugFolder();

    QString testConnectionProtocol(const QStringList& p);
    QString testCrash(const QStringList& p);
    QString testReconnect(const QStringList& p);
    QString testSlowAnswer(const QStringList& p);

    ZQSettingsCommandServices FServices;
    IZQDatenbank* FDatenbank;
    CZQDebug* FDebug;
    CDeviceInfo* FDeviceInfo;
};
