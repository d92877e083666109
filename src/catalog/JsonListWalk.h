#pragma once

#include <QByteArrayView>

#include <functional>

namespace tolva {

// Reads the array under one key of a JSON text's top-level object element by
// element, without building the document: a registry answer of hundreds of
// thousands of results then costs its bytes and the few results kept, where
// a whole document would cost some twenty times its size.
//
// The walk checks the whole text as strictly as the JSON reader does or more
// so. Whatever it can't vouch for (text that isn't JSON, a key written with
// escapes or given twice, numbers out of range, very deep nesting) ends in
// `unsure`: the caller then reads the text whole, which decides exactly.
class JsonListWalk {
public:
    enum class Result {
        elements, // the array was found; `visit` saw each of its elements
        noArray,  // JSON, but no object at the top, no such key, or no array under it
        unsure,   // read the text whole instead; whatever `visit` saw is void
    };

    // Hands `visit` the text of every element of the array under `key` (plain
    // ASCII), in order, each a whole JSON text.
    static Result elementsUnder(QByteArrayView text, QByteArrayView key,
                                const std::function<void(QByteArrayView element)>& visit);
};

} // namespace tolva
