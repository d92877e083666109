#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolva::testing {

// Small executables that stand in for brew, mas, sudo, codesign and the
// like: each prints recorded output for the arguments it gets, exits with
// a chosen status, and logs every call's arguments and environment.
class StandInTools {
public:
    // What one stand-in does for a call whose arguments match.
    struct Answer {
        QByteArray standardOutput;
        QByteArray standardError;
        int status = 0;
        double sleepSeconds = 0; // before answering
        QString waitsFor; // a file that must exist before answering
    };

    // One recorded call.
    struct Call {
        QStringList arguments;
        QMap<QString, QString> environment;
    };

    class Tool {
    public:
        // Answer calls whose arguments, joined with single spaces, match the
        // shell pattern `arguments` ("*" matches anything).
        Tool& on(const QString& arguments, Answer answer);
        // Answer for every other call (default: no output, status 0).
        Tool& otherwise(Answer answer);
        // Shortcuts for the common answers.
        Tool& prints(const QString& arguments, const QByteArray& standardOutput, int status = 0);
        Tool& printsFile(const QString& arguments, const QString& fixture, int status = 0);

    private:
        friend class StandInTools;
        QList<std::pair<QString, Answer>> m_rules;
        Answer m_otherwise;
    };

    // Stand-ins live in `folder` (created if needed); logs go beside them.
    explicit StandInTools(QString folder);

    // Declares a stand-in; write() puts it on disk.
    Tool& add(const QString& name);
    // A stand-in whose whole body is the given shell script (after the
    // logging lines), for tools whose behaviour a table can't express.
    void addScript(const QString& name, const QString& body);
    // Writes every declared stand-in as an executable script.
    void write();

    QString folder() const { return m_folder; }
    QString path(const QString& name) const;

    QList<Call> calls(const QString& name) const;
    // How many calls answered from a table have finished: each marks its end
    // after its sleep and its output, just before it exits.
    int endedCalls(const QString& name) const;
    // The arguments of every call, each joined with single spaces.
    QStringList commandLines(const QString& name) const;

private:
    QString writeAnswer(const QString& name, int index, const Answer& answer);
    QString script(const QString& name, const QString& body) const;

    QString m_folder;
    QMap<QString, Tool> m_tools;
    QMap<QString, QString> m_scripts;
};

} // namespace tolva::testing
