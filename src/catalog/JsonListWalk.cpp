/*
 * Checks a JSON text byte by byte without building values, and hands the caller the raw text of
 * each element of one array under a key of the top-level object. Walker keeps one cursor and a
 * nesting depth. Every failed check throws GiveUp, which the static entry point turns into unsure.
 * value dispatches on the next byte to object, array, rawString, literal or number, and each of
 * these consumes exactly one value. A visit made before a later fault is voided by unsure.
 */
#include "catalog/JsonListWalk.h"

namespace tolva {
namespace {

// The JSON reader stops at 1,024 levels; the walk gives up well before.
constexpr int depthLimit = 512;

// A plain integer this short can't leave a double's range.
constexpr qsizetype safeNumberLength = 300;

// Ends a walk that can't vouch for the text.
struct GiveUp {};

class Walker {
public:
    explicit Walker(QByteArrayView text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    {
    }

    // A top-level value that isn't an object is still checked to the end, so noArray always
    // follows a fully checked text. The object body repeats object's loop but compares each raw
    // name with the key.
    JsonListWalk::Result elementsUnder(QByteArrayView key, const std::function<void(QByteArrayView)>& visit)
    {
        skipSpace();
        if (next() != '{') {
            value();
            finish();
            return JsonListWalk::Result::noArray;
        }
        bool found = false;
        bool isArray = false;
        enter();
        ++m_at;
        skipSpace();
        // An empty object such as {} has no key at all and ends as noArray.
        if (next() == '}') {
            ++m_at;
        } else {
            for (;;) {
                skipSpace();
                const QByteArrayView name = rawString();
                // An escaped name might spell the key: only the reader knows.
                if (name.contains('\\'))
                    throw GiveUp{};
                skipSpace();
                expect(':');
                skipSpace();
                if (name == key) {
                    // Which of two equal keys counts is the reader's choice.
                    if (found)
                        throw GiveUp{};
                    found = true;
                    // When the key holds an array, its elements go to visit as they are read. Any
                    // other value under the key is only checked, and the result is noArray.
                    isArray = next() == '[';
                    if (isArray)
                        array(&visit);
                    else
                        value();
                } else {
                    value();
                }
                skipSpace();
                if (next() == ',') {
                    ++m_at;
                    continue;
                }
                expect('}');
                break;
            }
        }
        leave();
        finish();
        return found && isArray ? JsonListWalk::Result::elements : JsonListWalk::Result::noArray;
    }

private:
    // Running out of text where a byte is needed is never valid JSON, so this gives up instead of
    // returning a sentinel.
    char next() const
    {
        if (m_at == m_end)
            throw GiveUp{};
        return *m_at;
    }

    bool nextIs(char wanted) const { return m_at != m_end && *m_at == wanted; }
    bool nextIsDigit() const { return m_at != m_end && *m_at >= '0' && *m_at <= '9'; }

    void expect(char wanted)
    {
        if (next() != wanted)
            throw GiveUp{};
        ++m_at;
    }

    // Only the four JSON whitespace bytes are skipped. Anything else, a form feed for instance,
    // stops the skip and is rejected by whatever check follows.
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    void finish()
    {
        skipSpace();
        if (m_at != m_end)
            throw GiveUp{};
    }

    // The depth is counted before the check, so the 513th nested container fails, with the
    // top-level object counted as the first. leave runs only on success, which is enough because a
    // throw ends the walk.
    void enter()
    {
        if (++m_depth > depthLimit)
            throw GiveUp{};
    }

    void leave() { --m_depth; }

    // Any byte that doesn't start another kind of value is tried as a number, which rejects it
    // unless it is a minus sign or a digit.
    void value()
    {
        switch (next()) {
        case '{':
            object();
            break;
        case '[':
            array(nullptr);
            break;
        case '"':
            rawString();
            break;
        case 't':
            literal("true");
            break;
        case 'f':
            literal("false");
            break;
        case 'n':
            literal("null");
            break;
        default:
            number();
        }
    }

    void object()
    {
        enter();
        ++m_at;
        skipSpace();
        if (next() == '}') {
            ++m_at;
            leave();
            return;
        }
        for (;;) {
            skipSpace();
            rawString();
            skipSpace();
            expect(':');
            skipSpace();
            value();
            skipSpace();
            if (next() == ',') {
                ++m_at;
                continue;
            }
            expect('}');
            break;
        }
        leave();
    }

    // visit is non-null only for the array under the key, so nested arrays are checked but never
    // reported.
    void array(const std::function<void(QByteArrayView)>* visit)
    {
        enter();
        ++m_at;
        skipSpace();
        if (next() == ']') {
            ++m_at;
            leave();
            return;
        }
        for (;;) {
            skipSpace();
            // Each element view starts after leading space and ends before trailing space. In [ 1
            // , "a" ] visit gets 1, then "a" with its quotes.
            const char* start = m_at;
            value();
            if (visit)
                (*visit)(QByteArrayView(start, m_at - start));
            skipSpace();
            if (next() == ',') {
                ++m_at;
                continue;
            }
            expect(']');
            break;
        }
        leave();
    }

    void literal(QByteArrayView word)
    {
        // The length check comes first, so a truncated "tru" at the end of the text gives up
        // rather than reading past it.
        if (m_end - m_at < word.size() || QByteArrayView(m_at, word.size()) != word)
            throw GiveUp{};
        m_at += word.size();
    }

    void digits()
    {
        while (nextIsDigit())
            ++m_at;
    }

    // The code follows JSON's grammar. A leading zero ends the integer part, so in 01 the walk
    // stops after 0 and the 1 then fails the comma-or-bracket check. A point and an exponent each
    // need at least one digit.
    void number()
    {
        const char* start = m_at;
        if (nextIs('-'))
            ++m_at;
        if (nextIs('0'))
            ++m_at;
        else if (nextIsDigit())
            digits();
        else
            throw GiveUp{};
        if (nextIs('.')) {
            ++m_at;
            if (!nextIsDigit())
                throw GiveUp{};
            digits();
        }
        bool exponent = false;
        if (nextIs('e') || nextIs('E')) {
            exponent = true;
            ++m_at;
            if (nextIs('+') || nextIs('-'))
                ++m_at;
            if (!nextIsDigit())
                throw GiveUp{};
            digits();
        }
        // The reader refuses a number a double can't hold.
        if (exponent || m_at - start >= safeNumberLength) {
            bool ok = false;
            static_cast<void>(QByteArrayView(start, m_at - start).toDouble(&ok));
            if (!ok)
                throw GiveUp{};
        }
    }

    // A string with its quotes; what lies between them is returned as written.
    QByteArrayView rawString()
    {
        // Control bytes below 0x20 must be escaped, ASCII bytes pass one at a time, and higher
        // bytes must form one whole UTF-8 character.
        expect('"');
        const char* start = m_at;
        for (;;) {
            const auto byte = static_cast<unsigned char>(next());
            if (byte == '"') {
                const QByteArrayView raw(start, m_at - start);
                ++m_at;
                return raw;
            }
            if (byte == '\\') {
                ++m_at;
                escape();
            } else if (byte < 0x20) {
                throw GiveUp{};
            } else if (byte < 0x80) {
                ++m_at;
            } else {
                utf8Character();
            }
        }
    }

    void escape()
    {
        const char kind = next();
        ++m_at;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return;
        case 'u': {
            char32_t code = 0;
            for (int index = 0; index < 4; ++index) {
                const char digit = next();
                ++m_at;
                code <<= 4;
                if (digit >= '0' && digit <= '9')
                    code |= char32_t(digit - '0');
                else if (digit >= 'a' && digit <= 'f')
                    code |= char32_t(digit - 'a' + 10);
                else if (digit >= 'A' && digit <= 'F')
                    code |= char32_t(digit - 'A' + 10);
                else
                    throw GiveUp{};
            }
            // How halves of a pair are joined or refused is the reader's.
            if (code >= 0xD800 && code <= 0xDFFF)
                throw GiveUp{};
            return;
        }
        default:
            throw GiveUp{};
        }
    }

    // One strictly formed UTF-8 sequence of a character, not a surrogate
    // and no noncharacter.
    void utf8Character()
    {
        const auto lead = static_cast<unsigned char>(*m_at);
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        // Leads C0 and C1 are refused outright, and least then catches the remaining overlong
        // forms. For example, E0 80 80 decodes to 0, which is below 0x800.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            throw GiveUp{};
        }
        if (m_end - m_at < length)
            throw GiveUp{};
        for (int index = 1; index < length; ++index) {
            const auto byte = static_cast<unsigned char>(m_at[index]);
            if ((byte & 0xC0) != 0x80)
                throw GiveUp{};
            code = (code << 6) | (byte & 0x3F);
        }
        // The test (code & 0xFFFE) == 0xFFFE catches the last two code points of every plane, such
        // as U+FFFF and U+1FFFE. The 0x10FFFF bound limits what the F4 leads can reach.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)
            || (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            throw GiveUp{};
        m_at += length;
    }

    // This is the current byte. Every read goes through next, nextIs or a length check against
    // m_end, so it never passes the end.
    const char* m_at;
    const char* m_end;
    int m_depth = 0;
};

} // namespace

// Each call gets a fresh Walker, and GiveUp never leaves this function.
JsonListWalk::Result JsonListWalk::elementsUnder(QByteArrayView text, QByteArrayView key,
                                                 const std::function<void(QByteArrayView)>& visit)
{
    try {
        return Walker(text).elementsUnder(key, visit);
    } catch (const GiveUp&) {
        return Result::unsure;
    }
}

} // namespace tolva
