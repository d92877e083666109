#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace tolva::testing {

// A folder on a file system that keeps file times in whole seconds, as
// HFS+, FAT and exFAT do and ext4 with 128-byte inodes does: there, a file
// written twice within one second keeps its stamp (inode, size, times).
// Made as ext4 in a file inside `workFolder` and mounted there for as long
// as the object lives, which takes the right to mount; where that is
// lacking, `folder()` is empty and `whyNot()` says why.
class WholeSecondVolume {
public:
    explicit WholeSecondVolume(const QString& workFolder)
        : m_image(workFolder + QStringLiteral("/whole-seconds.img"))
        , m_mountPoint(workFolder + QStringLiteral("/whole-seconds"))
    {
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("mounting a volume takes root");
            return;
        }
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(16) << 20)) {
            m_whyNot = QStringLiteral("no room for the volume's image");
            return;
        }
        image.close();
        if (!QDir().mkpath(m_mountPoint)
            || !run(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-I", "128", "-O", "^has_journal", m_image})
            || !run(QStringLiteral("mount"), {"-o", "loop", m_image, m_mountPoint}))
            return;
        m_mounted = true;
    }

    ~WholeSecondVolume()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_mountPoint});
        QFile::remove(m_image);
    }

    WholeSecondVolume(const WholeSecondVolume&) = delete;
    WholeSecondVolume& operator=(const WholeSecondVolume&) = delete;

    QString folder() const { return m_mounted ? m_mountPoint : QString(); }
    QString whyNot() const { return m_whyNot; }

private:
    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0)
            return true;
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        m_whyNot = program + QStringLiteral(" failed: ")
            + (process.error() == QProcess::FailedToStart ? process.errorString() : output);
        return false;
    }

    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace tolva::testing
