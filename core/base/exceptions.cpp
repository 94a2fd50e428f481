/*
 * Turns exceptions into text: the message of one exception, and the chain of it and its nested
 * inner exceptions, each level with a class name. Own exceptions give their system name and German
 * message; others give their demangled C++ type and what().
 */
#include "core/base/exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// what() must return a pointer that outlives the call, so the UTF-8 form is kept in a member.
EZQException::EZQException(QString message) : FMessage(std::move(message)), FWhat(FMessage.toUtf8()) {}

namespace {

QString demangled(const std::type_info& type)
{
    int status = 0;
    // The demangled name is malloc-allocated, hence std::free; if demangling fails, the mangled
    // name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

// Returns the inner exception of the exception being handled, or null.
std::exception_ptr innerOf(const std::exception& e)
{
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e))
        return nested->nested_ptr();
    return nullptr;
}

} // namespace

QString ZQExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const EZQException*>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}

QList<ZQExceptionLevel> ZQExceptionChain(const std::exception_ptr& first)
{
    QList<ZQExceptionLevel> chain;
    std::exception_ptr current = first;
    // Guards against a cycle of nested pointers; real chains are a handful deep.
    for (int depth = 0; current && depth < 64; ++depth) {
        std::exception_ptr next;
        try {
            std::rethrow_exception(current);
        } catch (const EZQException& e) {
            chain.append({e.className(), e.message()});
            next = innerOf(e);
        } catch (const std::exception& e) {
            chain.append({demangled(typeid(e)), QString::fromLocal8Bit(e.what())});
            next = innerOf(e);
        } catch (...) {
            // A thrown value of a non-std type has no message, and the chain ends here because
            // next stays null.
            const std::type_info* type = abi::__cxa_current_exception_type();
            chain.append({type ? demangled(*type) : QStringLiteral("Unknown"), QString()});
        }
        current = next;
    }
    return chain;
}
