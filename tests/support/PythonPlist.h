#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tolva::testing {

// Python's plistlib, a reader apart from libplist and from ours: the values
// of a property list as canonical JSON text (each value tagged with its type,
// reals by their exact hexadecimal form, dictionaries in file order), or
// empty when it can't be read. Given a key and a JSON value, the top
// dictionary's key is set to that value first, where it stands or at the end,
// as a rewrite that changes one key would leave it.
class PythonPlist {
public:
    static bool isAvailable() { return !program().isEmpty(); }

    static QByteArray values(const QByteArray& document, const QString& setKey = {}, const QString& jsonValue = {})
    {
        static const char script[] = R"(
import base64, datetime, json, plistlib, sys
def tagged(v):
    if isinstance(v, bool): return {"bool": v}
    if isinstance(v, int): return {"int": str(v)}
    if isinstance(v, float): return {"real": v.hex()}
    if isinstance(v, str): return {"str": v}
    if isinstance(v, bytes): return {"data": base64.b64encode(v).decode()}
    if isinstance(v, datetime.datetime): return {"date": v.isoformat()}
    if isinstance(v, plistlib.UID): return {"uid": v.data}
    if isinstance(v, list): return {"array": [tagged(x) for x in v]}
    if isinstance(v, dict): return {"dict": [[k, tagged(x)] for k, x in v.items()]}
    raise TypeError(type(v))
top = plistlib.loads(sys.stdin.buffer.read())
if len(sys.argv) > 2:
    top[sys.argv[1]] = json.loads(sys.argv[2])
print(json.dumps(tagged(top), ensure_ascii=True))
)";
        QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script)};
        if (!setKey.isEmpty())
            arguments << setKey << jsonValue;
        QProcess python;
        python.start(program(), arguments);
        if (!python.waitForStarted(-1))
            return {};
        python.write(document);
        python.closeWriteChannel();
        if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return {};
        return python.readAllStandardOutput().trimmed();
    }

private:
    // Debian's own, which starts at once, over a version manager's shim.
    static QString program()
    {
        const QString debian = QStringLiteral("/usr/bin/python3");
        if (QFileInfo(debian).isExecutable())
            return debian;
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
};

} // namespace tolva::testing
