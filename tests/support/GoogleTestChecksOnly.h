// Given to every test file ahead of its own includes (a compile option of
// the test programs). Qt Test's checks report to Qt Test, which nothing
// reads under GoogleTest: a failing one returns from the test, which then
// passes with everything after it unchecked. Here they don't compile: the
// check macros, the functions they call, the data-driven and benchmark
// macros, and the expectations Qt Test settles when a test function ends
// (ignoreMessage, failOnWarning). Wait with tolva::testing::waitUntil or
// QTest::qWaitFor inside a GoogleTest check instead; QTest's events
// (keyClick, mouseClick) and qWait stay usable.
//
// Only names that no header but Qt Test's own holds are forbidden: a
// forbidden name anywhere in a later header stops the build.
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
TOLVA_FORBID(Q, COMPARE_OP_IMPL)
TOLVA_FORBID(QTRY_, IMPL)
TOLVA_FORBID(QTRY_, TIMEOUT_DEBUG_IMPL)
TOLVA_FORBID(QTRY_, COMPARE_OP_WITH_TIMEOUT_IMPL)
TOLVA_FORBID(Q, VERIFY_EXCEPTION_THROWN)
TOLVA_FORBID(Q, VERIFY_THROWS_EXCEPTION)
TOLVA_FORBID(Q, VERIFY_THROWS_NO_EXCEPTION)
TOLVA_FORBID(Q, FAIL)
TOLVA_FORBID(Q, SKIP)
TOLVA_FORBID(Q, SKIP_INTERNAL)
TOLVA_FORBID(Q, EXPECT_FAIL)
TOLVA_FORBID(Q, WARN)
TOLVA_FORBID(Q, FETCH)
TOLVA_FORBID(Q, FETCH_GLOBAL)
TOLVA_FORBID(Q, TEST)
TOLVA_FORBID(Q, BENCHMARK)
TOLVA_FORBID(Q, BENCHMARK_ONCE)

// What the checks above call, in the QTest namespace.
TOLVA_FORBID(q, Verify)
TOLVA_FORBID(q, Compare)
TOLVA_FORBID(q, Test)
TOLVA_FORBID(q, Fail)
TOLVA_FORBID(q, Skip)
TOLVA_FORBID(q, ExpectFail)
TOLVA_FORBID(q, Caught)
TOLVA_FORBID(q, Warn)
TOLVA_FORBID(q, Data)
TOLVA_FORBID(q, GlobalData)
TOLVA_FORBID(q, ElementData)
TOLVA_FORBID(ignore, Message)
TOLVA_FORBID(failOn, Warning)

#undef TOLVA_FORBID
#undef TOLVA_PRAGMA
