#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tolva::platform {

// The name the user gave this computer, as the system shows it: what a
// snapshot of this computer's software is named after.
class ComputerName {
public:
    virtual ~ComputerName() = default;

    // None when the system has no name for it.
    virtual std::optional<QString> name() const = 0;

    // The layer of this system: the pretty host name of /etc/machine-info,
    // else the host name.
    static ComputerName& system();
};

// The name from a machine-info file, else from the host name.
class MachineInfoComputerName : public ComputerName {
public:
    using HostName = std::function<QString()>;

    explicit MachineInfoComputerName(QString machineInfoFile = QStringLiteral("/etc/machine-info"),
                                     HostName hostName = {});

    std::optional<QString> name() const override;

    // The value of PRETTY_HOSTNAME in the text of a machine-info file (a
    // list of shell-style assignments); none when it is missing or blank.
    static std::optional<QString> prettyHostName(const QByteArray& machineInfo);

private:
    QString m_machineInfoFile;
    HostName m_hostName;
};

// A computer name for tests: whatever it is given.
class FakeComputerName : public ComputerName {
public:
    explicit FakeComputerName(std::optional<QString> name = std::nullopt)
        : value(std::move(name))
    {
    }

    std::optional<QString> name() const override { return value; }

    std::optional<QString> value;
};

} // namespace tolva::platform
