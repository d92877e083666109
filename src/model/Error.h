#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tolva {

// Base of every error the program throws. Each error enumeration is one
// subclass with an enum class Case and the payload of its cases.
class Error : public std::exception {
public:
    // The error's own description: its sentence where it has one, otherwise
    // the generic wording the platform gives errors without a message.
    virtual QString description() const = 0;

    // The one sentence the user sees. Errors that are worded by the
    // application rather than by themselves override this.
    virtual QString userMessage() const { return description(); }

    const char* what() const noexcept override;

protected:
    // The platform's wording for an error that brings no sentence of its own.
    static QString genericDescription();

private:
    mutable QByteArray m_what;
};

// Turns any error into the one sentence the user sees; never fails.
QString userMessage(const std::exception& error);
QString userMessage(const std::exception_ptr& error);

// The error's own description, without the application's wording of
// userMessage: what the platform would show for it. For an error from
// outside the program, its what() text; memory that ran out (std::bad_alloc,
// or std::length_error from a container's size) has a sentence of its own,
// in both.
QString localizedDescription(const std::exception& error);
QString localizedDescription(const std::exception_ptr& error);

} // namespace tolva
