#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace tolva {

// The bar over a list that filters it: the caller's scope picker at the
// start and a search field of fixed width at the end. Every keystroke is
// reported; the filtering itself is the caller's.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldWidth = 240; // points

    // `prompt` is the field's placeholder, shown as given; the bar takes
    // `scope` (may be null).
    FilterBar(const QString& prompt, QWidget* scope, QWidget* parent = nullptr);

    QString filter() const;
    void setFilter(const QString& text);
    QWidget* scope() const { return m_scope; }
    QLineEdit* searchField() const { return m_field; }
    // The rounded frame around the symbol and the field.
    QWidget* searchBox() const { return m_box; }

signals:
    void filterChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_scope;
    QWidget* m_box;
    QLineEdit* m_field;
};

// The rounded search box of the filter bar and the add sheets: a symbol
// and a frameless field on a faint fill.
class SearchBox : public QWidget {
    Q_OBJECT
public:
    // `radius`, `horizontal` and `vertical` padding and `spacing` in points.
    SearchBox(QLineEdit* field, int radius, int horizontal, int vertical, int spacing, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_field;
    int m_radius;
};

} // namespace tolva
