// Given to every test file ahead of its own includes (a compile option of
// the test support library, and so of everything that links it): a failure
// shows a QString as its text, not as a dump of its bytes, and a C string
// compared with one as its text, not as a pointer. Every file of a test
// program must see the same printers, or the linker keeps whichever one it
// meets first.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace testing::internal {

// GoogleTest shows a C string as text only beside a std::string: a literal
// beside a QString is text as well.
template <>
class FormatForComparison<const char*, QString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};

template <>
class FormatForComparison<char*, QString> {
public:
    static std::string Format(char* value) { return ::testing::PrintToString(value); }
};

} // namespace testing::internal
