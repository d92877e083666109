#pragma once

#include "model/DotfilesConfiguration.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/Item.h"
#include "model/MacPreference.h"
#include "model/PackagePolicy.h"
#include "model/SavedSetup.h"
#include "model/ServicePolicy.h"
#include "model/SetupFileError.h"
#include "model/Timestamp.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// The portable form of one saved setup (".tolva.json"). It carries neither
// the setup's identifier nor its creation time: a setup read from a file is
// a new setup.
struct SetupFile {
    QString format = formatTag;
    qint64 version = currentVersion;
    QString name;
    QList<Item> items;
    std::optional<QList<PackagePolicy>> policies;
    std::optional<QList<ServicePolicy>> services;
    std::optional<QList<EditorExtension>> extensions;
    std::optional<QList<GlobalPackage>> packages;
    std::optional<DotfilesConfiguration> dotfiles;
    std::optional<QList<MacPreference>> macPreferences;

    static inline const QString formatTag = QStringLiteral("tolva-setup");
    static constexpr qint64 currentVersion = 1;
    // Given to a setup whose file holds no usable name.
    static QString defaultName();
    static constexpr int maximumNameLength = 100; // user-perceived characters

    // The file for `setup`, sections copied unchanged.
    static SetupFile fromSetup(const SavedSetup& setup);
    // The file's bytes: pretty-printed, keys sorted, "/" not escaped. Throws
    // JsonError for a number JSON can't hold.
    static QByteArray write(const SavedSetup& setup);
    // A new setup from the file's bytes, cleaned up and checked, with a new
    // identifier and `createdAt`. Throws SetupFileError, or the DotfilesError
    // or MacPreferencesError of a section that fails its check; never
    // returns a partly read setup.
    static SavedSetup read(const QByteArray& bytes, Timestamp createdAt);

    QJsonValue encode() const;
    static SetupFile decode(const QJsonValue& value);

    bool operator==(const SetupFile&) const = default;
};

} // namespace tolva
