#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace tolva {

// What one section of a saved setup holds, read only: a row per record (its
// name and what the setup wants of it), or a line saying the setup has
// none. The section editors show this until they edit in place. Built for
// one setup, whose id is its identity: another setup gets a new one.
class SectionSummary : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString name;
        QString value;
        bool operator==(const Row&) const = default;
    };

    const QUuid& setupId() const { return m_setupId; }
    const QList<Row>& rows() const { return m_rows; }
    const QString& emptyText() const { return m_emptyText; }

protected:
    SectionSummary(const QUuid& setupId, const QString& title, QWidget* parent);

    void setRows(const QList<Row>& rows, const QString& emptyText);
    // Where a section puts its own controls, under the rows.
    QVBoxLayout* footer() const { return m_footer; }

private:
    QUuid m_setupId;
    QList<Row> m_rows;
    QString m_emptyText;
    QVBoxLayout* m_body;
    QVBoxLayout* m_footer;
};

} // namespace tolva
