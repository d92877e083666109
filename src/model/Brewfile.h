#pragma once

#include "model/Item.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

// Reading and writing the Brewfiles of Homebrew's bundle command. Only the
// lines that name packages are understood, through a small fixed grammar;
// nothing in a file is evaluated, and a line that can't be read safely is
// reported, never guessed at.
namespace tolva::Brewfile {

// What a Brewfile gave.
struct Import {
    QList<Item> items;   // in file order, first occurrence kept
    QStringList skipped; // unreadable lines, trimmed of spaces and tabs
    int optionsIgnored = 0; // package lines whose options after a comma were dropped

    bool operator==(const Import&) const = default;
};

// The outcome of reading one line.
class Line {
public:
    struct Package {
        Item item;
        bool optionsDropped = false;
        bool operator==(const Package&) const = default;
    };
    // A blank line, a comment or a tap.
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };

    Line(Package package)
        : value(std::move(package))
    {
    }
    Line(Ignored ignored)
        : value(ignored)
    {
    }
    Line(Unreadable unreadable)
        : value(unreadable)
    {
    }

    const Package* package() const { return std::get_if<Package>(&value); }
    bool isIgnored() const { return std::holds_alternative<Ignored>(value); }
    bool isUnreadable() const { return std::holds_alternative<Unreadable>(value); }

    bool operator==(const Line&) const = default;

    std::variant<Package, Ignored, Unreadable> value;
};

// A position in one line that moves by user-perceived characters, so that
// a quote or a digit with a combining mark on it is not taken for a plain
// one.
class Cursor {
public:
    explicit Cursor(const QString& line);

    bool atEnd() const { return m_index + 1 >= m_boundaries.size(); }
    // The character `ahead` places on; empty past the end.
    QStringView peek(qsizetype ahead = 0) const;
    void advance() { if (!atEnd()) ++m_index; }
    // Moves past `text` when the next characters are its characters.
    bool skip(QStringView text);
    // Moves past spaces and tabs (U+0020 and U+0009 only).
    void skipBlanks();

    qsizetype position() const { return m_index; }
    void moveTo(qsizetype position) { m_index = position; }

private:
    QString m_line;
    QList<qsizetype> m_boundaries; // offsets of the characters, then the end
    qsizetype m_index = 0;
};

// Never fails: the lines it can't read are listed in `skipped`.
Import parse(const QString& text);
Line parseLine(const QString& line);
// A string in double or single quotes at the cursor, as Ruby reads it,
// refusing every escape or interpolation whose value would be guessed. On
// failure the cursor stays where it was.
std::optional<QString> readQuoted(Cursor& cursor);

// The Brewfile text that installs `items`; never fails.
QString exportText(const QList<Item>& items);
// A double-quoted string that Ruby reads back as `text`, without
// interpolation.
QString quote(const QString& text);

} // namespace tolva::Brewfile
