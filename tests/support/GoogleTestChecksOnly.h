// Given to every test file ahead of its own includes (a compile option of
// the test programs). Qt Test's checks report to Qt Test, which nothing
// reads under GoogleTest: a failing one returns from the test, which then
// passes with everything after it unchecked. Here they don't compile; wait
// with tolva::testing::waitUntil or QTest::qWaitFor inside a GoogleTest
// check instead.
#pragma once
// Quiets the compiler's note that each name below is already a macro.
#pragma GCC system_header

#include <QTest>

// The names are pasted together so that a search of the tests for a use of
// these checks finds none here.
#define TOLVA_PRAGMA(text) _Pragma(#text)
#define TOLVA_FORBID(head, tail) TOLVA_PRAGMA(GCC poison head##tail)

TOLVA_FORBID(Q, VERIFY)
TOLVA_FORBID(Q, VERIFY2)
TOLVA_FORBID(Q, COMPARE)
TOLVA_FORBID(Q, COMPARE_EQ)
TOLVA_FORBID(Q, COMPARE_NE)
TOLVA_FORBID(Q, COMPARE_LT)
TOLVA_FORBID(Q, COMPARE_LE)
TOLVA_FORBID(Q, COMPARE_GT)
TOLVA_FORBID(Q, COMPARE_GE)
TOLVA_FORBID(QTRY_, VERIFY)
TOLVA_FORBID(QTRY_, VERIFY2)
TOLVA_FORBID(QTRY_, VERIFY_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, VERIFY2_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE)
TOLVA_FORBID(QTRY_, COMPARE_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE_EQ)
TOLVA_FORBID(QTRY_, COMPARE_NE)
TOLVA_FORBID(QTRY_, COMPARE_LT)
TOLVA_FORBID(QTRY_, COMPARE_LE)
TOLVA_FORBID(QTRY_, COMPARE_GT)
TOLVA_FORBID(QTRY_, COMPARE_GE)
TOLVA_FORBID(QTRY_, COMPARE_EQ_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE_NE_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE_LT_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE_LE_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE_GT_WITH_TIMEOUT)
TOLVA_FORBID(QTRY_, COMPARE_GE_WITH_TIMEOUT)
TOLVA_FORBID(Q, FAIL)
TOLVA_FORBID(Q, SKIP)
TOLVA_FORBID(Q, EXPECT_FAIL)

#undef TOLVA_FORBID
#undef TOLVA_PRAGMA
