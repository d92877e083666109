/*
 * Generates shell scripts that stand in for external tools, records each call they receive, and
 * reads those records back. Rules added through Tool pair an argument pattern with an Answer.
 * write() turns each tool into a script with a locked header that appends the call's arguments and
 * environment to files under .calls. A case statement over the space-joined arguments then replays
 * the matching answer's stored output and error files and appends a marker to a .ends file.
 * Scripts from addScript keep the same header before their own body.
 */
#include "StandInTools.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>

namespace tolva::testing {
namespace {

// Wraps text in single quotes for sh, turning each quote inside into '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s'.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// Quoted pieces match literally; each "*" stays a wildcard.
QString casePattern(const QString& pattern)
{
    QStringList pieces;
    for (const QString& piece : pattern.split(u'*'))
        pieces.append(piece.isEmpty() ? QString() : shellQuoted(piece));
    const QString joined = pieces.join(u'*');
    return joined.isEmpty() ? QStringLiteral("''") : joined;
}

void writeExecutable(const QString& path, const QString& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(contents.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

// Records are separated by U+001E and fields by NUL, so that arguments may
// hold any character at all.
QList<QList<QByteArray>> readRecords(const QString& path)
{
    QList<QList<QByteArray>> records;
    QList<QByteArray> chunks = readFile(path).split('\x1e');
    // Each record ends with a separator, so the last chunk is empty; an empty file yields one
    // empty chunk and so no records.
    chunks.removeLast(); // after the last separator
    for (const QByteArray& record : chunks) {
        QList<QByteArray> fields = record.split('\0');
        // Every field is written with a trailing NUL, leaving one empty field to drop; a call with
        // no arguments gives an empty record.
        if (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast();
        records.append(fields);
    }
    return records;
}

} // namespace

StandInTools::Tool& StandInTools::Tool::on(const QString& arguments, Answer answer)
{
    m_rules.append({arguments, std::move(answer)});
    return *this;
}

StandInTools::Tool& StandInTools::Tool::otherwise(Answer answer)
{
    m_otherwise = std::move(answer);
    return *this;
}

StandInTools::Tool& StandInTools::Tool::prints(const QString& arguments, const QByteArray& standardOutput, int status)
{
    return on(arguments, Answer{standardOutput, {}, status});
}

StandInTools::Tool& StandInTools::Tool::printsFile(const QString& arguments, const QString& fixture, int status)
{
    return on(arguments, Answer{readFile(fixturePath(fixture)), {}, status});
}

StandInTools::StandInTools(QString folder)
    : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder + QStringLiteral("/.answers"));
    QDir().mkpath(m_folder + QStringLiteral("/.calls"));
}

StandInTools::Tool& StandInTools::add(const QString& name)
{
    // Creates the tool on first use and returns the same one later, so rules added across several
    // calls accumulate.
    return m_tools[name];
}

void StandInTools::addScript(const QString& name, const QString& body)
{
    m_scripts.insert(name, body);
}

QString StandInTools::path(const QString& name) const
{
    return m_folder + u'/' + name;
}

QString StandInTools::writeAnswer(const QString& name, int index, const Answer& answer)
{
    const QString base = QStringLiteral("%1/.answers/%2.%3").arg(m_folder, name).arg(index);
    QFile out(base + QStringLiteral(".out"));
    QFile err(base + QStringLiteral(".err"));
    if (!out.open(QIODevice::WriteOnly) || !err.open(QIODevice::WriteOnly))
        qFatal("cannot write the answers of %s", qPrintable(name));
    out.write(answer.standardOutput);
    err.write(answer.standardError);

    QString lines;
    if (answer.sleepSeconds > 0)
        lines += QStringLiteral("/bin/sleep %1; ").arg(answer.sleepSeconds);
    if (!answer.waitsFor.isEmpty())
        lines += QStringLiteral("while [ ! -e %1 ]; do /bin/sleep 0.05; done; ").arg(shellQuoted(answer.waitsFor));
    const QString ends = m_folder + QStringLiteral("/.calls/") + name + QStringLiteral(".ends");
    // \036 is octal for 0x1E, the separator readRecords splits on; appended after the output, it
    // lets endedCalls count the calls that reached their exit.
    lines += QStringLiteral("/bin/cat %1; /bin/cat %2 >&2; printf '\\036' >> %3; exit %4;;")
                 .arg(shellQuoted(out.fileName()), shellQuoted(err.fileName()), shellQuoted(ends))
                 .arg(answer.status);
    return lines;
}

QString StandInTools::script(const QString& name, const QString& body) const
{
    // flock holds descriptor 9, opened on the lock file for the brace group, until the group ends,
    // so only the recording is serialized and the answer runs unlocked.
    const QString calls = m_folder + QStringLiteral("/.calls/") + name;
    // Calls that overlap take turns: printf writes a record in pieces, and
    // the n-th arguments must go with the n-th environment.
    return QStringLiteral("#!/bin/sh\n"
                          "{\n"
                          "/usr/bin/flock 9\n"
                          "{ [ $# -eq 0 ] || printf '%s\\0' \"$@\"; printf '\\036'; } >> %1\n"
                          "{ /usr/bin/env -0; printf '\\036'; } >> %2\n"
                          "} 9>> %3\n")
               .arg(shellQuoted(calls + QStringLiteral(".args")), shellQuoted(calls + QStringLiteral(".env")),
                    shellQuoted(calls + QStringLiteral(".lock")))
        + body + u'\n';
}

void StandInTools::write()
{
    for (auto it = m_tools.cbegin(); it != m_tools.cend(); ++it) {
        // Patterns match the arguments joined by spaces, so one argument "a b" and two arguments a
        // and b look the same.
        QString body = QStringLiteral("case \"$*\" in\n");
        int index = 0;
        for (const auto& [pattern, answer] : it->m_rules) {
            body += QStringLiteral("  %1) %2\n").arg(casePattern(pattern), writeAnswer(it.key(), index++, answer));
        }
        // The fallback's answer files take the index after the last rule, so their names never
        // clash with a rule's.
        body += QStringLiteral("  *) %1\n").arg(writeAnswer(it.key(), index, it->m_otherwise));
        body += QStringLiteral("esac\n");
        writeExecutable(path(it.key()), script(it.key(), body));
    }
    for (auto it = m_scripts.cbegin(); it != m_scripts.cend(); ++it)
        writeExecutable(path(it.key()), script(it.key(), it.value()));
}

QList<StandInTools::Call> StandInTools::calls(const QString& name) const
{
    const QString base = m_folder + QStringLiteral("/.calls/") + name;
    const auto argumentRecords = readRecords(base + QStringLiteral(".args"));
    const auto environmentRecords = readRecords(base + QStringLiteral(".env"));
    QList<Call> result;
    for (qsizetype i = 0; i < argumentRecords.size(); ++i) {
        Call call;
        for (const QByteArray& argument : argumentRecords[i])
            call.arguments.append(QString::fromUtf8(argument));
        // Records pair by position; a call whose environment record is missing keeps an empty
        // environment.
        if (i < environmentRecords.size()) {
            for (const QByteArray& variable : environmentRecords[i]) {
                const qsizetype equals = variable.indexOf('=');
                // Splits at the first =, so values may hold =; entries with no name before the =
                // are skipped.
                if (equals > 0)
                    call.environment.insert(QString::fromUtf8(variable.left(equals)),
                                            QString::fromUtf8(variable.mid(equals + 1)));
            }
        }
        result.append(call);
    }
    return result;
}

int StandInTools::endedCalls(const QString& name) const
{
    return int(readFile(m_folder + QStringLiteral("/.calls/") + name + QStringLiteral(".ends")).count('\x1e'));
}

QStringList StandInTools::commandLines(const QString& name) const
{
    QStringList lines;
    for (const Call& call : calls(name))
        lines.append(call.arguments.join(u' '));
    return lines;
}

} // namespace tolva::testing
