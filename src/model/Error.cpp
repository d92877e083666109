#include "model/Error.h"

#include <QCoreApplication>

#include <new>
#include <stdexcept>

namespace tolva {
namespace {

// The sentence for an error from outside the program. Memory that ran out
// says only "std::bad_alloc", and a container asked for more than it can
// hold "vector::reserve": both get a sentence the user can act on.
QString outsideErrorSentence(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::length_error*>(&error))
        return QCoreApplication::translate("Error", "There isn’t enough memory to finish this.");
    const QString what = QString::fromUtf8(error.what());
    return what.isEmpty() ? QCoreApplication::translate("Error", "The operation couldn’t be completed.") : what;
}

} // namespace

const char* Error::what() const noexcept
{
    try {
        if (m_what.isEmpty())
            m_what = description().toUtf8();
        return m_what.constData();
    } catch (...) {
        return "tolva::Error";
    }
}

QString Error::genericDescription()
{
    return QCoreApplication::translate("Error", "The operation couldn’t be completed.");
}

QString userMessage(const std::exception& error)
{
    if (auto tolvaError = dynamic_cast<const Error*>(&error))
        return tolvaError->userMessage();
    return outsideErrorSentence(error);
}

QString localizedDescription(const std::exception& error)
{
    if (auto tolvaError = dynamic_cast<const Error*>(&error))
        return tolvaError->description();
    return outsideErrorSentence(error);
}

QString userMessage(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userMessage(e);
    } catch (...) {
    }
    return QCoreApplication::translate("Error", "The operation couldn’t be completed.");
}

QString localizedDescription(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return localizedDescription(e);
    } catch (...) {
    }
    return userMessage(error);
}

} // namespace tolva
