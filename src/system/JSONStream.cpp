/*
 * Scans the bytes once, counting brace depth outside strings. Each span from a '{' at depth zero
 * to the '}' that brings the depth back to zero is cut out as one object.
 */
#include "system/JSONStream.h"

namespace tolva::JSONStream {

QList<QByteArray> objects(const QByteArray& bytes)
{
    QList<QByteArray> result;
    qsizetype depth = 0;
    qsizetype start = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        // Inside a string, braces do not count, and the escape flag stops \" from ending the
        // string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
            continue;
        }
        switch (byte) {
        case '"':
            inString = true;
            break;
        case '{':
            if (depth == 0)
                start = i;
            ++depth;
            break;
        case '}':
            // A '}' with no open brace means the input is malformed.
            if (--depth < 0)
                throw Malformed();
            if (depth == 0)
                result.append(bytes.mid(start, i - start + 1));
            break;
        default:
            break;
        }
    }
    // Input that ends inside an object or inside a string is rejected rather than returning a
    // partial list.
    if (depth != 0 || inString)
        throw Malformed();
    return result;
}

} // namespace tolva::JSONStream
