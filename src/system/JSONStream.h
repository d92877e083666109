#pragma once

#include "model/Error.h"

#include <QByteArray>
#include <QList>

// Splits a run of JSON objects that need not form one document (the App
// Store client prints one object after another) into single objects.
namespace tolva::JSONStream {

// Unbalanced braces or an unterminated string.
class Malformed : public Error {
public:
    QString description() const override { return genericDescription(); }
    bool operator==(const Malformed&) const { return true; }
};

// The top-level objects, in order, each as its own bytes. Anything between
// objects (white space, commas, the brackets of an enclosing array) is
// skipped, so an array of objects yields its elements.
QList<QByteArray> objects(const QByteArray& bytes);

} // namespace tolva::JSONStream
