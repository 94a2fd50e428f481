#pragma once

#include <QString>

// The client's own user texts in German or English, looked up by key.
// Any thread: lookups may run on tasks while the main thread reloads the table.

// Language code of the system ("de", "en", ...), "--" when the platform cannot tell.
QString ZQSprache_SystemSprache();

// Makes ZQSprache_SystemSprache answer `language` instead of asking the platform, so that
// tests can play any system language; an empty value restores the platform's answer.
void ZQSprache_SetSystemSpracheOverride(const QString& language);

// Loads the table for the language with its fallbacks (system language, then German).
// Throws EZQException("Fallback beim Laden der Sprachdateien ist fehlgeschlagen!") when
// even German cannot be loaded; once that happened, later calls do nothing.
void ZQSprache_Laden(const QString& language);

// The language code whose table is loaded (lower case), empty before the first load.
QString ZQSprache_AktuelleSprache();

// Text of one key with up to nine parameters; parameters that are keys are translated.
QString ZQSprache_GetText(const QString& key, const QString& p1 = {}, const QString& p2 = {}, const QString& p3 = {},
                          const QString& p4 = {}, const QString& p5 = {}, const QString& p6 = {},
                          const QString& p7 = {}, const QString& p8 = {}, const QString& p9 = {});

// Text of one key or parameter (see ZQSprache_GetText).
QString ZQSprache_Wert(const QString& key, bool isParam);

// Translates "<Error:code#param>" and "<Wert:name#value>" markers into sentences.
QString ZQDebug_FehlerText(const QString& text);

// Forgets the loaded table and the fallback-failed flag. Program end and tests only.
void ZQSprache_Freigeben();
