#pragma once

#include "app/AppModel.h"
#include "ui/window/WindowPresenter.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QToolButton;

namespace tolva {

// The sheet in which the user picks the icon of one of their kits from a
// fixed table of 40 symbols. The highlight always shows the kit's symbol as
// the model has it; pressing a cell changes the kit at once and keeps the
// sheet open. Only "Done" (or closing the sheet) ends it; the main window
// shows it while the model asks for it.
class KitIconPicker : public QDialog {
    Q_OBJECT
public:
    // One cell: the symbol and the label its tooltip and accessible name
    // give.
    struct Symbol {
        QString name;
        QString label;
    };
    // The 40 symbols, in the order of the grid.
    static const QList<Symbol>& symbols();
    static constexpr int columns = 8;

    KitIconPicker(AppModel& model, QString slug, QWidget* parent = nullptr);

    // The main window's sheet: open while the model names a kit whose icon
    // is to be chosen; closing it clears that.
    static Presentation presentation();

    const QString& slug() const { return m_slug; }
    // The symbol of the first user kit with the slug; none when no kit has it.
    std::optional<QString> currentSymbol() const;
    // The cell of a symbol of the table; null for any other.
    QToolButton* cell(const QString& symbol) const;
    QList<QToolButton*> cells() const { return m_cells; }

private:
    void choose(const QString& symbol);
    void showCurrent();

    QPointer<AppModel> m_model;
    QString m_slug;
    QList<QToolButton*> m_cells;
};

} // namespace tolva
