#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tolva {

class EmptyStateView;
class ProgressIndicator;

// The frame of a sheet that searches a registry and adds results to a
// setup: the title with the caller's scope picker, the search field with
// a spinner while the caller searches, the caller's error line, the result
// rows, and "Done". It writes nothing but the query: searching, adding and
// the rows are the caller's (a subclass or the code that opens it), which
// opens it with open().
class AddSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 620;  // points
    static constexpr int sheetHeight = 560; // points

    // `title` and `prompt` are shown as given; the sheet takes `scope` (may
    // be null). "Done" accepts the sheet.
    AddSheet(const QString& title, const QString& prompt, QWidget* scope, QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& query);
    // The query with spaces and tabs (not line breaks) trimmed from its ends.
    static QString trimmedQuery(const QString& query);

    bool isSearching() const { return m_searching; }
    void setSearching(bool searching);
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);

    // Puts `rows` (usually AddRows) in the list in place of the ones
    // before, which go once control returns to the event loop (a row's
    // own button may be what led here).
    void setRows(const QList<QWidget*>& rows);
    const QList<QWidget*>& rows() const { return m_rows; }

    QWidget* scope() const { return m_scope; }
    QLineEdit* searchField() const { return m_field; }
    ProgressIndicator* spinner() const { return m_spinner; }
    QLabel* errorLabel() const { return m_errorLabel; }
    // "Search to Add", shown while the query is empty.
    EmptyStateView* emptyState() const { return m_empty; }
    QScrollArea* list() const { return m_list; }
    QPushButton* doneButton() const { return m_done; }

signals:
    // Every keystroke.
    void queryChanged(const QString& query);

private:
    void follow();

    QWidget* m_scope;
    QLineEdit* m_field;
    ProgressIndicator* m_spinner;
    QLabel* m_errorLabel;
    QScrollArea* m_list;
    QVBoxLayout* m_rowsLayout;
    EmptyStateView* m_empty;
    QPushButton* m_done;
    QList<QWidget*> m_rows;
    bool m_searching = false;
    std::optional<QString> m_error;
};

} // namespace tolva
