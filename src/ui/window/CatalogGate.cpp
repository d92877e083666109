/*
 * Stacks the given content, a loading view and a failure view, and shows exactly one of them
 * according to the model's catalog state. Each change of the catalog state, the connection or the
 * refresh flag runs follow, which picks the page and, on failure, fills in the failure view. When
 * offline, the failure view shows a fixed explanation; otherwise it shows the catalog's own
 * failure message. Try Again starts a catalog refresh in a task that holds the model only through
 * a guarded pointer.
 */
#include "ui/window/CatalogGate.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressStateView.h"
#include "ui/common/StartTask.h"

#include <QPushButton>
#include <QStackedLayout>

namespace tolva {

CatalogGate::CatalogGate(AppModel& model, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_content(content)
    , m_loading(new ProgressStateView(tr("Loading the Homebrew catalog\u2026"), this))
    , m_failure(new EmptyStateView(QString(), QStringLiteral("wifi.exclamationmark"), QString(), this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("catalogGate"));
    m_loading->setObjectName(QStringLiteral("catalogLoading"));
    m_failure->setObjectName(QStringLiteral("catalogFailure"));
    m_retry = m_failure->addAction(tr("Try Again"), [this] { retry(); });
    m_retry->setObjectName(QStringLiteral("catalogRetry"));

    m_stack->setContentsMargins(0, 0, 0, 0);
    // Adding the content to the layout makes this gate its parent, as the header promises; follow
    // at the end of the constructor picks the first page shown.
    m_stack->addWidget(m_content);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);

    // Each of these model signals can change the page, the failure texts or whether retry is
    // enabled, so all three run the same follow.
    const auto follows = [this] { follow(); };
    connect(&model, &AppModel::catalogStateChanged, this, follows);
    connect(&model, &AppModel::connectionChanged, this, follows);
    connect(&model, &AppModel::isRefreshingCatalogChanged, this, follows);
    follow();
}

CatalogGate::State CatalogGate::state() const
{
    // The state is read from the page on screen rather than from the model, so it reports what the
    // user actually sees.
    if (m_stack->currentWidget() == m_content)
        return State::content;
    return m_stack->currentWidget() == m_loading ? State::loading : State::failed;
}

QString CatalogGate::failureLabel(AppModel::Connection connection)
{
    return connection == AppModel::Connection::offline ? tr("You're offline") : tr("Couldn't load the Homebrew catalog");
}

QString CatalogGate::failureDescription(AppModel::Connection connection, const QString& message)
{
    if (connection == AppModel::Connection::offline)
        return tr("Tolva downloads the list of apps and tools once, then works from it. It loads as soon as you're "
                  "back online.");
    return message;
}

void CatalogGate::retry()
{
    if (!m_model)
        return;
    QPointer<AppModel> model = m_model;
    // The task captures a guarded copy of the model rather than this gate, and checks it once it
    // runs, so it does nothing if the model is gone by then.
    startTask(*m_model, [model]() -> QCoro::Task<void> {
        if (model)
            co_await model->refreshCatalog();
    });
}

void CatalogGate::follow()
{
    if (!m_model)
        return;
    const AppModel::CatalogState& catalog = m_model->catalogState();
    switch (catalog.kind()) {
    case AppModel::CatalogState::Kind::ready:
        m_stack->setCurrentWidget(m_content);
        return;
    case AppModel::CatalogState::Kind::loading:
        m_stack->setCurrentWidget(m_loading);
        return;
    // Only the failed case falls through to fill the failure view; ready and loading return as
    // soon as their page is set.
    case AppModel::CatalogState::Kind::failed:
        break;
    }
    const AppModel::Connection connection = m_model->connection();
    m_failure->setTitle(failureLabel(connection));
    // The failure message is read without a check, so the failed state must always carry one.
    m_failure->setDescription(plainText::forLines(failureDescription(connection, *catalog.failureMessage())));
    // Retry stays disabled while a refresh runs; the refresh flag's change signal calls follow
    // again to re-enable it.
    m_retry->setEnabled(!m_model->isRefreshingCatalog());
    m_stack->setCurrentWidget(m_failure);
}

} // namespace tolva
