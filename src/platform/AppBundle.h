#pragma once

#include <QString>

#include <optional>

// The application's bundle resources. On this platform they sit in the
// folder of the executable.
namespace tolva::platform::AppBundle {

// The path of the named resource (no extension), or none when it is missing.
std::optional<QString> resourcePath(const QString& name);

// The folder resources are looked up in; by default the executable's.
QString resourceFolder();
// Points the lookup elsewhere (tests); an empty folder restores the default.
void setResourceFolder(const QString& folder);

} // namespace tolva::platform::AppBundle
