#pragma once

#include "system/ToolError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

// The one place where child processes are started. Every child gets only the
// environment its caller built, standard input from the null device, and is
// waited for without a time limit. The blocking reads run on a thread of
// their own; the awaiting coroutine resumes on the thread that awaited.
namespace tolva::ToolRunner {

// A child's whole environment: nothing of this process's own is inherited.
using Environment = QMap<QString, QString>;
// Called once per non-empty output line, on the reading thread, in order.
using LineHandler = std::function<void(const QString& line)>;

// Runs to the end and returns the collected standard output. A non-zero exit
// throws ToolError::failed with the trimmed standard-error text; a child that
// can't start throws ToolError::launchFailed. Not cancellable.
QCoro::Task<QByteArray> run(QString executable, QStringList arguments, Environment environment);

// Hands every line of standard output and standard error (one stream, in the
// order the child writes) to `onLine` and returns the exit status; a child
// ended by a signal reports the signal's number. Only a launch failure
// throws. Every child starts a process group of its own. A stop request
// terminates the child's whole process tree, deepest first, and then its
// group; once the child has ended, reading stops even while something it
// left behind still holds the output open. The call then returns normally
// with the status the child reports.
QCoro::Task<qint32> stream(QString executable, QStringList arguments, Environment environment, LineHandler onLine,
                           std::stop_token stop = {});

// A stream with an empty environment (no search path, no home folder) whose
// lines are collected; the exit status is ignored.
QCoro::Task<QStringList> lines(QString executable, QStringList arguments, std::stop_token stop = {});

// Splits off every complete line at the start of `buffer`: a line ends at
// any line-break character (a lone carriage return too, so that each state
// of a progress line is a line), is decoded as UTF-8 (invalid sequences
// become U+FFFD) and is handed on when not empty. The unfinished tail stays
// in `buffer`.
void emitLines(QByteArray& buffer, const LineHandler& onLine);

// From now on, SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to this process go
// on to the process group of every running child before they end this
// process as they otherwise would: a terminal's Ctrl-C reaches only this
// process, the children each having a group of their own.
void forwardTerminalSignals();

// The direct children of a process as `pgrep -P` lists them; empty when
// pgrep can't run.
QList<qint32> childProcesses(qint32 pid);
// Sends SIGTERM to every descendant, deepest first, then to the process. The
// tree is stopped while it is listed and signalled, so that no process acts
// on another's end before its own SIGTERM. `signal` stands in for sending
// SIGTERM (tests watch the order); nothing is stopped then.
void terminateTree(qint32 pid, const std::function<void(qint32 pid)>& signal = {});

} // namespace tolva::ToolRunner
