#pragma once

#include <QList>
#include <QString>

#include <exception>

// Errors inside the client are exceptions with German messages. Classes carry the
// system's E-prefixed names, which appear in logs, error reports and result texts.
class EZQException : public std::exception {
public:
    explicit EZQException(QString message);

    const QString& message() const noexcept { return FMessage; }
    virtual QString className() const { return QStringLiteral("EZQException"); }
    const char* what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

// Declares an exception class of the system with its own name. The arguments are class
// names, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define PELMORA_DECLARE_EXCEPTION(Name, Base)                                                                          \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString className() const override { return QStringLiteral(#Name); }                                           \
    }
// NOLINTEND(bugprone-macro-parentheses)

// The message of any exception: an own exception's German text, else what() as the
// system's 8-bit text.
QString ZQExceptionMessage(const std::exception& e);

// One level of an exception and its inner exceptions (std::nested_exception).
struct ZQExceptionLevel {
    QString className;
    QString message;
};

// The exception and its inner exceptions, outermost first. A non-null pointer always
// yields at least one level; a null pointer yields none.
QList<ZQExceptionLevel> ZQExceptionChain(const std::exception_ptr& first);

// Abandons the current call chain silently: error envelopes and the application's
// last-chance handler let it pass without logging or reporting.
class EZQAbort : public EZQException {
public:
    EZQAbort() : EZQException(QStringLiteral("Operation aborted")) {}
    QString className() const override { return QStringLiteral("EZQAbort"); }
};
