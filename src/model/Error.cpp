#include "model/Error.h"

#include <QCoreApplication>

namespace tolva {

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
    const QString what = QString::fromUtf8(error.what());
    return what.isEmpty() ? QCoreApplication::translate("Error", "The operation couldn’t be completed.") : what;
}

QString localizedDescription(const std::exception& error)
{
    if (auto tolvaError = dynamic_cast<const Error*>(&error))
        return tolvaError->description();
    const QString what = QString::fromUtf8(error.what());
    return what.isEmpty() ? QCoreApplication::translate("Error", "The operation couldn’t be completed.") : what;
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
