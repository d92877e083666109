#pragma once

#include "ModelWithTools.h"

#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolva::testing {

// A model whose stand-in brew, mas and sudo keep what is installed in a few
// files, as the real tools keep it on disk: brew and mas list it, installs
// add to it and removals take from it. A test puts its own lines in front of
// the stand-ins' usual answers to make a call sleep, fail or wait.
class RunFixture : public ModelWithTools {
protected:
    RunFixture()
    {
        QDir().mkpath(state);
        // The App Store client is there unless a test takes it away.
        installedAlready({QStringLiteral("mas")}, {}, {});
        brewDoes(QString());
        masDoes(QString());
        sudoDoes(QString());
        model->setRunLog([this](const QString& line) { log.append(line); });
    }

    // What brew and mas report as installed: formula and cask names, and
    // "id name" lines of App Store apps.
    void installedAlready(const QStringList& formulae, const QStringList& casks, const QStringList& apps) const
    {
        writeLines(QStringLiteral("formulae"), formulae);
        writeLines(QStringLiteral("casks"), casks);
        writeLines(QStringLiteral("apps"), apps);
    }

    // brew runs `first` (which may exit), then answers as Homebrew would.
    void brewDoes(const QString& first)
    {
        brewRuns(QStringLiteral("S='%1'\n").arg(state) + first + u'\n' + brewAnswers);
    }

    // mas, as sudo runs it, likewise.
    void masDoes(const QString& first)
    {
        prefix.addScript(QStringLiteral("mas"), QStringLiteral("S='%1'\n").arg(state) + first + u'\n' + masAnswers);
        prefix.write();
    }

    // sudo runs `first`, then the command it was given (after "-A").
    void sudoDoes(const QString& first)
    {
        tools.addScript(QStringLiteral("sudo"), QStringLiteral("S='%1'\n[ \"$1\" = -A ] && shift\n").arg(state)
                                                    + first + QStringLiteral("\nexec \"$@\"\n"));
        tools.write();
    }

    // Runs the model's run to its end.
    void runToTheEnd(const AppModel::RunKind& kind) { QCoro::waitFor(model->startRun(kind)); }

    // A file a stand-in waits for; tests create it to let the stand-in go on.
    QString gate(const QString& name) const { return state + u'/' + name; }
    static QString waitFor(const QString& file)
    {
        return QStringLiteral("while [ ! -e '%1' ]; do /bin/sleep 0.02; done").arg(file);
    }
    static void open(const QString& file)
    {
        QFile marker(file);
        if (!marker.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file));
    }

    // The index of the first log line equal to `line`; -1 when none is.
    qsizetype logIndex(const QString& line) const { return log.indexOf(line); }

    QString state = home.home.path(QStringLiteral("installed"));
    QStringList log; // the run's log lines

private:
    void writeLines(const QString& name, const QStringList& lines) const
    {
        QFile file(state + u'/' + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        for (const QString& line : lines)
            file.write(line.toUtf8() + '\n');
    }

    // Installs and removals change the lists; reading commands print them.
    const QString brewAnswers = QStringLiteral(R"(list() {
  printf '{"formulae":['; sep=
  while read -r n; do printf '%s{"full_name":"%s","installed":[{"installed_on_request":true}]}' "$sep" "$n"; sep=,; done < "$S/formulae"
  printf '],"casks":['; sep=
  while read -r n; do printf '%s{"full_token":"%s"}' "$sep" "$n"; sep=,; done < "$S/casks"
  printf ']}\n'
}
drop() { grep -vx "$2" "$S/$1" > "$S/$1.new"; mv "$S/$1.new" "$S/$1"; }
case "$1" in
  info) list ;;
  tap-info) echo '[]' ;;
  outdated) echo '{"formulae":[],"casks":[]}' ;;
  install) if [ "$2" = --cask ]; then echo "$3" >> "$S/casks"; else echo "$2" >> "$S/formulae"; fi ;;
  uninstall) if [ "$2" = --cask ]; then drop casks "$3"; else drop formulae "$2"; fi ;;
esac
exit 0)");
    const QString masAnswers = QStringLiteral(R"(case "$1" in
  list) while read -r id name; do printf '{"adamID":%s,"name":"%s"}\n' "$id" "$name"; done < "$S/apps" ;;
  get) echo "$2 App $2" >> "$S/apps" ;;
  uninstall) grep -v "^$2 " "$S/apps" > "$S/apps.new"; mv "$S/apps.new" "$S/apps" ;;
esac
exit 0)");
};

} // namespace tolva::testing
