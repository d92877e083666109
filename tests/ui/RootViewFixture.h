#pragma once

#include "ScriptedFilePanel.h"
#include "WindowTestHome.h"

#include "app/UserDefaults.h"
#include "catalog/CatalogEntry.h"
#include "ui/window/RootView.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace tolva::testing {

// The paths of the App Store service.
inline const QString appStoreSearchPath = QStringLiteral("/search");
inline const QString appStoreChartPath = QStringLiteral("/us/rss/topfreemacapps/limit=50/json");
inline const QString appStoreLookupPath = QStringLiteral("/lookup");

// `count` formulae "<prefix>-001" and on, most installed first, each with a
// summary; and one retired formula "<prefix>-retired" that no search lists.
QList<CatalogEntry> generatedEntries(const QString& prefix, int count, Item::Kind kind = Item::Kind::formula);

// One Mac app of the App Store service, without artwork or page, so that
// nothing reaches beyond the test server.
QJsonObject macApp(qint64 id, const QString& name);
// An answer of the search or lookup service.
QByteArray appStoreAnswer(const QJsonArray& apps);
// The top chart listing the ids in order.
QByteArray appStoreChart(const QList<qint64>& ids);

// The search terms the App Store was asked for, in order.
QStringList appStoreTerms(const TestHttpServer& server);

// The main window's content over a real model, its services on the local
// server: built by build(), after the test has set the model up. The
// assistant is done unless the test says otherwise; files are named by a
// scripted panel.
struct RootViewFixture {
    RootViewFixture();
    ~RootViewFixture();

    // Saves the catalogue where the model's start finds it, as the program's
    // last download would have.
    void cacheCatalog(const QList<CatalogEntry>& entries);
    // The first-run assistant is done (or not yet).
    void setOnboardingComplete(bool complete);
    // Builds and shows the window, and lets its start run.
    RootView& build();
    // Types the text into the search field, one character at a time.
    void type(const QString& text);

    WindowTestHome home;
    TestModel& model;
    UserDefaults& defaults;
    // The window's file panel: cancels unless given answers.
    ScriptedFilePanel panel;
    std::unique_ptr<RootView> root;
};

} // namespace tolva::testing
