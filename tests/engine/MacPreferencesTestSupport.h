#pragma once

#include "engine/MacPreferences.h"
#include "model/Error.h"
#include "platform/FakePreferencesStore.h"

#include <QDir>

#include <functional>

namespace tolva::testing {

using Value = MacPreferenceValue;
using Stored = platform::PreferenceValue;
using StoreKey = platform::FakePreferencesStore::Key;

inline MacPreference preference(const QString& domain, const QString& key, std::optional<Value> value = std::nullopt)
{
    return {domain, key, std::move(value)};
}

inline Stored stored(const Value& value)
{
    return MacPreferences::storedValue(value);
}

// The sentence of what `run` throws, or "no error".
inline QString errorText(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& error) {
        return userMessage(error);
    }
    return QStringLiteral("no error");
}

inline QStringList backupFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

} // namespace tolva::testing
