#pragma once

#include "app/AppModel.h"
#include "model/DeveloperState.h"
#include "model/SavedSetup.h"

#include <QList>
#include <QPointer>
#include <QString>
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

    const QUuid& setupId() const { return m_setup.id; }
    const QList<Row>& rows() const { return m_rows; }

    // The setup as it is now (the same id). A section built from the model
    // follows it; one built from the setup alone keeps what it was built
    // with.
    void setSetup(const SavedSetup& setup);

protected:
    // The rows of a section that also reads this Mac's developer tools.
    using RowsOf = QList<Row> (*)(const SavedSetup& setup, const DeveloperState& mac);

    // Follows the setup it is given and the model's developer state.
    SectionSummary(AppModel& model, const SavedSetup& setup, const QString& title, RowsOf rows,
                   const QString& emptyText, QWidget* parent);
    // Shows the rows the setup had when it was built.
    SectionSummary(const SavedSetup& setup, const QString& title, const QList<Row>& rows, const QString& emptyText,
                   QWidget* parent);

    // Where a section puts its own controls, under the rows.
    QVBoxLayout* footer() const { return m_footer; }

private:
    SectionSummary(const SavedSetup& setup, const QString& title, const QString& emptyText, QWidget* parent);
    void follow();
    void showRows(const QList<Row>& rows);

    QPointer<AppModel> m_model; // none: the rows stay as built
    SavedSetup m_setup;
    RowsOf m_rowsOf = nullptr;
    QString m_emptyText;
    QList<Row> m_rows;
    bool m_shown = false;
    QVBoxLayout* m_body;
    QVBoxLayout* m_footer;
};

} // namespace tolva
