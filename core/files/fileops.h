#pragma once

#include <QString>
#include <QStringList>

// File and folder operations that never throw: each returns "OK" or a result text of
// markers ("<Error:no_success#delete><Wert:datei#/x/y>...") that the language texts turn
// into sentences. Paths may use the placeholders of the path resolver. Operations retry
// in short steps (files are often briefly held by other programs) and stop retrying
// while the program ends. Any thread; they run on the calling thread.

// in/out: folder is resolved and ends with "/".
QString ZQFile_OrdnerPruefen(QString& folder, bool create, bool writeTest);
// in/out: file is resolved.
QString ZQFile_DateiPruefen(QString& file, bool mustExist, bool writeTest);
// in/out: target is resolved.
QString ZQFile_ZielPruefen(QString& target, bool deleteExisting);
QString ZQFile_DateiAnlegen(const QString& file, bool failIfExists);
QString ZQFile_DateiLoeschen(const QString& file, bool missingIsError, int timeoutMs);
QString ZQFile_DateiKopieren(const QString& source, const QString& target, int timeoutMs);
QString ZQFile_DateiVerschieben(const QString& source, const QString& target, int timeoutMs);
QString ZQFile_DateiSpeichern(const QString& target, const QString& text, bool isBase64);
QString ZQFile_DateiHash(const QString& file);
qint64 ZQFile_DateiGroesse(const QString& file);
QString ZQFile_InVerwendung(const QString& file);
QString ZQFile_FensterSchliessen(const QString& file);
// One entry per list line, see the implementation for the line layout.
QString ZQFile_OrdnerScannen(const QString& folder, bool recursive, bool withDetails, QStringList& list);
QString ZQFile_OrdnerLoeschen(const QString& folder, bool removeFolder, bool recursive, int keepDays);
QString ZQFile_OrdnerVerschieben(const QString& source, const QString& target, int timeoutMs);
// file, optionally followed by U+009B and parameters.
QString ZQFile_Oeffnen(const QString& fileAndParameters);
QString ZQFile_MimeType(const QString& file);

// Byte counts as users read them: "1,5 MB" (largest unit in which the value is at
// least 1, two decimals rounded half to even, the locale's decimal separator).
QString ZQFile_GroesseText(qint64 bytes);

// The server functions whose names begin with "ZQFILE_"; params are the command's
// parameter list.
QString ZQFile_ServerFunktion(const QString& name, const QStringList& params);
