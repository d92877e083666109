#pragma once

#include "platform/RunningApplications.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace tolva {

// The bundle identifier of Apple's on-demand installer of the Command Line
// Tools.
inline const QString commandLineToolsInstallerIdentifier
    = QStringLiteral("com.apple.dt.CommandLineTools.installondemand");

// Waiting between two looks for the installer's window; tests replace it.
using InstallerSleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

// Starts Apple's on-demand installer of the Command Line Tools
// (xcode-select --install) and brings its window to the front once it runs:
// up to 20 looks, a quarter of a second apart. Never fails. Runs on the
// main thread.
QCoro::Task<void> runCommandLineToolsInstaller(platform::RunningApplications& applications,
                                               InstallerSleep sleep = {});

// Whether Apple's Command Line Tools are installed: their git is there and
// executable.
bool hasCommandLineTools();

// Whether a failed step's output says the Command Line Tools are missing.
bool mentionsMissingCommandLineTools(const QStringList& lines);

} // namespace tolva
