#pragma once

#include "../WindowTestHome.h"
#include "TestItems.h"

#include "catalog/PackageDirectory.h"
#include "model/SavedSetup.h"
#include "model/Settings.h"
#include "TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace tolva::testing {

// A list editor's world: a real model holding one setup "Work", stand-in
// editor tools and package managers (none until a test adds them), every
// registry on the local server, and a registry cache of the test's own.
struct SetupListFixture {
    SetupListFixture()
    {
        // The editors' tools are stand-ins a test writes when it needs them.
        TestHome::changeSettings([this](Settings& settings) {
            settings.vscodeCommandLocations = {home.tools.path(QStringLiteral("code"))};
            settings.cursorCommandLocations = {home.tools.path(QStringLiteral("cursor"))};
        });
        SavedSetup work = setupNamed(QStringLiteral("Work"));
        id = work.id;
        model.setSetups({work});
    }

    WindowTestHome home;
    TestModel& model = home.m();
    PackageDirectory directory;
    QUuid id;

    const SavedSetup& stored() const { return model.setups().first(); }
    SavedSetup setup() const { return stored(); }
    void change(const std::function<void(SavedSetup&)>& edit) { model.updateSetup(id, edit); }

    // The marketplace's answer listing extensions as publisher.name and title.
    static QByteArray marketplace(const QList<std::pair<QString, QString>>& extensions)
    {
        QJsonArray list;
        for (const auto& [id, title] : extensions) {
            const QStringList parts = id.split(u'.');
            list.append(QJsonObject{{"publisher", QJsonObject{{"publisherName", parts.value(0)}}},
                                    {"extensionName", parts.value(1)},
                                    {"displayName", title},
                                    {"shortDescription", title + QStringLiteral(" for your editor.")}});
        }
        const QJsonObject answer{{"results", QJsonArray{QJsonObject{{"extensions", list}}}}};
        return QJsonDocument(answer).toJson();
    }

    // Open VSX's search answer, or one extension's document.
    static QJsonObject openVsxExtension(const QString& id, const QString& title, const QString& version = {})
    {
        const QStringList parts = id.split(u'.');
        QJsonObject extension{{"namespace", parts.value(0)},
                              {"name", parts.value(1)},
                              {"displayName", title},
                              {"description", title + QStringLiteral(" for your editor.")}};
        if (!version.isEmpty())
            extension.insert("version", version);
        return extension;
    }
    static QByteArray openVsx(const QList<std::pair<QString, QString>>& extensions)
    {
        QJsonArray list;
        for (const auto& [id, title] : extensions)
            list.append(openVsxExtension(id, title));
        return QJsonDocument(QJsonObject{{"extensions", list}}).toJson();
    }

    // crates.io's search answer, or one crate's document.
    static QJsonObject crate(const QString& name, const QString& summary, qint64 downloads = 0)
    {
        return QJsonObject{{"name", name}, {"description", summary}, {"max_version", "1.2.0"}, {"downloads", downloads}};
    }
    static QByteArray crates(const QList<QJsonObject>& list)
    {
        QJsonArray array;
        for (const QJsonObject& one : list)
            array.append(one);
        return QJsonDocument(QJsonObject{{"crates", array}}).toJson();
    }
};

// Waits for `condition`, failing the test when it never holds.
#define WAIT_FOR(condition) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 10000)) << #condition

} // namespace tolva::testing
