#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tolva {

// One error message across the width of an editor, in red with a warning
// symbol; the text is plain and can be selected and copied.
class ErrorStrip : public QWidget {
    Q_OBJECT
public:
    explicit ErrorStrip(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    QLabel* label() const { return m_text; }

private:
    QString m_message;
    QLabel* m_text;
};

} // namespace tolva
