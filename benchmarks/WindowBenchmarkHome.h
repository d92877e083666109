#pragma once

#include "app/AppModel.h"
#include "app/UserDefaults.h"
#include "catalog/Catalog.h"
#include "catalog/CatalogEntry.h"

#include <QNetworkAccessManager>
#include <QString>

#include <memory>

// What the window benchmarks share: a private home holding the saved
// catalogue, and the application model built over it as the program builds
// it. Nothing reaches the network: every service points at a closed port.
namespace tolva::windowBenchmark {

// Points HOME and the XDG folders into `folder` and every web service at a
// closed local port. Call before anything reads a standard path.
void useHome(const QString& folder);

// The generated catalogue's entries (see scripts/generate-catalog.py), and
// its aliases when asked for.
QList<CatalogEntry> generatedEntries(Catalog::Aliases* aliases = nullptr);

// Writes the catalogue where the model's start finds it, fresh, and marks
// the first-run assistant done, in the home in use.
void prepareHome(const QList<CatalogEntry>& entries, const Catalog::Aliases& aliases = {});

// The model over the home in use.
std::unique_ptr<AppModel> makeModel(QNetworkAccessManager& session, UserDefaults& defaults);

// The resident memory of this process, in kilobytes; 0 when unknown.
qint64 residentKilobytes();

} // namespace tolva::windowBenchmark
