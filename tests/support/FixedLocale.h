#pragma once

#include <QLocale>

namespace tolva::testing {

// US English for the life of a test, so that number and date texts, lists
// and the order of names are known.
class FixedLocale {
public:
    FixedLocale()
        : m_saved(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~FixedLocale() { QLocale::setDefault(m_saved); }
    FixedLocale(const FixedLocale&) = delete;
    FixedLocale& operator=(const FixedLocale&) = delete;

private:
    QLocale m_saved;
};

} // namespace tolva::testing
