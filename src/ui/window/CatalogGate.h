#pragma once

#include "app/AppModel.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace tolva {

class EmptyStateView;
class ProgressStateView;

// Shows its content only once the Homebrew catalogue is loaded; until then a
// loading indicator, or what went wrong with a way to try again. Keeps no
// state: it follows the catalogue, the connection and the refresh flag.
class CatalogGate : public QWidget {
    Q_OBJECT
public:
    // Takes `content` as its child.
    CatalogGate(AppModel& model, QWidget* content, QWidget* parent = nullptr);

    enum class State { content, loading, failed };
    State state() const;

    // The failure's title and description for the connection and message.
    static QString failureLabel(AppModel::Connection connection);
    static QString failureDescription(AppModel::Connection connection, const QString& message);

    QWidget* content() const { return m_content; }
    EmptyStateView* failureView() const { return m_failure; }
    QPushButton* retryButton() const { return m_retry; }

    // Downloads the catalogue again (the failure's Try Again).
    void retry();

private:
    void follow();

    QPointer<AppModel> m_model;
    QWidget* m_content;
    ProgressStateView* m_loading;
    EmptyStateView* m_failure;
    QPushButton* m_retry;
    QStackedLayout* m_stack;
};

} // namespace tolva
