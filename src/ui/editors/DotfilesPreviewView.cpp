/*
 * Shows a window-modal sheet that lists a dotfiles preview's changes and runs its restore.
 * `rebuild` redraws the title, error and result lines and the button row from three pieces of
 * state: `m_isRestoring`, `m_result` and `m_error`. Calls go in this order: the constructor calls
 * `rebuild` (Cancel and Restore), then `restore` sets restoring and rebuilds (progress indicator),
 * runs the work on its own thread, and `finish` stores the result or the error and rebuilds
 * (Done). While a restore runs, Escape and closing are refused, so the sheet outlives the work it
 * shows.
 */
#include "ui/editors/DotfilesPreviewView.h"

#include "model/Error.h"
#include "system/WorkerThread.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Sheet.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editors/FormParts.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace tolva {
namespace {

using Action = DotfilesPreview::Change::Action;

// The preview's entries, in its order.
class ChangeListModel : public QAbstractListModel {
public:
    ChangeListModel(QList<DotfilesPreview::Change> changes, QObject* parent)
        : QAbstractListModel(parent)
        , m_changes(std::move(changes))
    {
    }

    // A flat list: any valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_changes.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_changes.size())
            return {};
        const DotfilesPreview::Change& change = m_changes.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // Destinations are shown relative to the home folder with a literal `~/` prefix.
            return QStringLiteral("~/") + change.file.destination.value();
        case DotfilesPreviewView::detailRole:
            // The second line pairs the source with its mode, for example "src · Link".
            return change.file.source.value() + QStringLiteral(" \u00b7 ")
                + (change.file.mode == Dotfile::Mode::link ? QStringLiteral("Link") : QStringLiteral("Copy"));
        case DotfilesPreviewView::actionRole:
            return DotfilesPreviewView::actionText(change.action);
        case DotfilesPreviewView::actionKindRole:
            // The delegate reads the action as an integer to choose its colour, since the display
            // text alone doesn't identify the kind.
            return int(change.action);
        case Qt::AccessibleTextRole:
            // Screen readers get destination, source and action in one string, because the
            // delegate's painting carries no text of its own.
            return QStringLiteral("~/%1, %2, %3")
                .arg(change.file.destination.value(), change.file.source.value(),
                     DotfilesPreviewView::actionText(change.action));
        default:
            return {};
        }
    }

private:
    QList<DotfilesPreview::Change> m_changes;
};

// A row: the destination over where it comes from and how, and on the
// right what happens to it.
class ChangeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int padding = 4;
    static constexpr int inset = 8;
    static constexpr int lineSpacing = 4;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QFontMetrics headline(style::font(style::TextStyle::headline));
        const QFontMetrics body(option.font);
        // Fixed padding of 2×(4+4)+4 = 20 points plus one headline and one body line; no row data
        // is read, which fits the view's uniform item sizes.
        return {option.rect.width(),
                style::points(2 * (padding + 4) + lineSpacing) + headline.height() + body.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The text is cleared so the style draws only the row background and state, and this
        // delegate paints every text itself.
        base.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);

        painter->save();
        const QRect area = option.rect.adjusted(style::points(inset), style::points(padding + 4),
                                                -style::points(inset), -style::points(padding + 4));
        const QString action = index.data(DotfilesPreviewView::actionRole).toString();
        const auto kind = Action(index.data(DotfilesPreviewView::actionKindRole).toInt());
        const QFont actionFont = option.font;
        const int actionWidth = QFontMetrics(actionFont).horizontalAdvance(action);
        // Replacements are shown in orange because they move existing files to a backup; every
        // other action is shown in the secondary colour.
        const QColor actionColor = kind == Action::replace ? style::color(style::SystemColor::orange, option.palette)
                                                           : style::color(style::SystemColor::secondary, option.palette);
        painter->setFont(actionFont);
        painter->setPen(actionColor);
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, action);

        // The texts stop 16 points short of the action; a narrow row clamps them to zero width.
        const int textWidth = std::max(0, area.width() - actionWidth - style::points(16));
        const QFont headline = style::font(style::TextStyle::headline);
        const QFontMetrics headlineMetrics(headline);
        const QFontMetrics bodyMetrics(option.font);
        const int height = headlineMetrics.height() + style::points(lineSpacing) + bodyMetrics.height();
        // The two lines are centred together as one block within the padded area.
        const int top = area.top() + (area.height() - height) / 2;
        const QString destination = plainText::forLine(index.data(Qt::DisplayRole).toString());
        const QString detail = plainText::forLine(index.data(DotfilesPreviewView::detailRole).toString());
        painter->setFont(headline);
        painter->setPen(option.palette.color(QPalette::Text));
        // Middle elision keeps both the start and the file name of a long path in view.
        painter->drawText(QRect(area.left(), top, textWidth, headlineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          headlineMetrics.elidedText(destination, Qt::ElideMiddle, textWidth));
        painter->setFont(option.font);
        painter->setPen(style::color(style::SystemColor::secondary, option.palette));
        painter->drawText(QRect(area.left(), top + headlineMetrics.height() + style::points(lineSpacing), textWidth,
                                bodyMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, bodyMetrics.elidedText(detail, Qt::ElideMiddle, textWidth));
        painter->restore();
    }
};

} // namespace

DotfilesPreviewView::DotfilesPreviewView(DotfilesPreview preview, QWidget* parent, Restore restore)
    : QDialog(parent)
    , m_preview(std::move(preview))
    , m_restore(std::move(restore))
    , m_title(plainText::label(QString(), this))
    , m_list(new QListView(this))
    , m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("dotfilesPreviewView"));
    setWindowTitle(tr("Review Dotfiles Restore"));
    setWindowModality(Qt::WindowModal);
    // A fixed-size sheet: the list absorbs all extra height through its stretch factor of 1.
    setFixedSize(style::points(sheetWidth), style::points(sheetHeight));

    m_title->setObjectName(QStringLiteral("dotfilesPreviewTitle"));
    m_title->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    QLabel* note = plainText::label(tr("Existing files and folders will be moved to a backup before replacement. "
                                       "Folder restores replace all contents."),
                                    this);
    note->setObjectName(QStringLiteral("dotfilesPreviewNote"));
    note->setWordWrap(true);
    style::setTextColor(*note, style::SystemColor::secondary);

    m_list->setObjectName(QStringLiteral("dotfilesPreviewList"));
    // The model gets its own copy of the changes and is owned by the list.
    m_list->setModel(new ChangeListModel(m_preview.changes, m_list));
    m_list->setItemDelegate(new ChangeDelegate(m_list));
    // A read-only list: rows can't be selected, edited or focused.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);

    m_errorLine
        = formParts::symbolLine(QStringLiteral("exclamationmark.triangle"), style::SystemColor::red, m_errorText, this);
    m_errorLine->setObjectName(QStringLiteral("dotfilesPreviewErrorLine"));
    m_errorText->setObjectName(QStringLiteral("dotfilesPreviewError"));
    // Paths in it are there to be copied.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultLine
        = formParts::symbolLine(QStringLiteral("checkmark.circle"), style::SystemColor::primary, m_resultText, this);
    m_resultLine->setObjectName(QStringLiteral("dotfilesPreviewResultLine"));
    m_resultText->setObjectName(QStringLiteral("dotfilesPreviewResult"));

    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(style::points(8));

    auto* layout = new QVBoxLayout(this);
    const int padding = style::points(24);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(style::points(16));
    layout->addWidget(m_title);
    layout->addWidget(note);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_errorLine);
    layout->addWidget(m_resultLine);
    layout->addLayout(m_buttons);
    rebuild();
}

QString DotfilesPreviewView::actionText(Action action)
{
    // The words of the list are not translated.
    switch (action) {
    case Action::create:
        return QStringLiteral("Create");
    case Action::replace:
        return QStringLiteral("Replace & Back Up");
    case Action::unchanged:
        return QStringLiteral("Already Matches");
    }
    // A value outside the three actions gives an empty label.
    return {};
}

QString DotfilesPreviewView::title() const
{
    return m_title->text();
}

QList<QPushButton*> DotfilesPreviewView::buttons() const
{
    return buttonsIn(*m_buttons);
}

void DotfilesPreviewView::restore()
{
    // A second click, a finished or failed restore, or nothing pending all do nothing.
    if (m_isRestoring || m_result || m_error || m_preview.pendingCount() == 0)
        return;
    // Restoring from here on: the sheet stays until the restore has ended.
    m_isRestoring = true;
    rebuild();

    QPointer<DotfilesPreviewView> self(this);
    // The work captures copies of the preview and the restore function, so the worker thread never
    // touches the dialog; an injected `restore` is used instead of the preview's own restore when
    // it is set.
    auto work = [preview = m_preview, restore = m_restore] {
        return restore ? restore(preview) : preview.restore();
    };
    // A coroutine lambda with no captures: the view pointer and the job are parameters, so they
    // live in the coroutine frame after this method returns.
    auto run = [](QPointer<DotfilesPreviewView> view, decltype(work) job) -> QCoro::Task<void> {
        std::optional<DotfilesRestoreResult> result;
        std::optional<QString> failure;
        try {
            // `std::exception`s get a localized description; anything else goes through
            // `userMessage`.
            result = co_await worker::onOwnThread(std::move(job));
        } catch (const std::exception& error) {
            failure = localizedDescription(error);
        } catch (...) {
            failure = userMessage(std::current_exception());
        }
        // Nothing stops a restore; a sheet gone by its end has nothing to show.
        if (view)
            view->finish(std::move(result), std::move(failure));
    };
    // The task is not awaited; the coroutine calls `finish` itself when the work ends.
    QCoro::Task<void> running = run(self, std::move(work));
    Q_UNUSED(running);
}

void DotfilesPreviewView::finish(std::optional<DotfilesRestoreResult> result, std::optional<QString> failure)
{
    m_isRestoring = false;
    // A result wins; otherwise the failure text is stored, and `rebuild` shows one or the other.
    if (result)
        m_result = std::move(result);
    else
        m_error = std::move(failure);
    rebuild();
}

void DotfilesPreviewView::reject()
{
    // Escape and Cancel during a restore are ignored, so the sheet can't close under running work.
    if (m_isRestoring)
        return;
    QDialog::reject();
}

void DotfilesPreviewView::closeEvent(QCloseEvent* event)
{
    if (m_isRestoring) {
        // Ignoring the event keeps the window open, just as `reject` does.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QPushButton* DotfilesPreviewView::addButton(const QString& text, const char* name)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    // Only the button marked default reacts to Return; the others never become default when they
    // take focus.
    button->setAutoDefault(false);
    style::makeLarge(*button);
    m_buttons->addWidget(button);
    // At once, not on the layout's next turn: Return finds only shown buttons.
    button->show();
    return button;
}

void DotfilesPreviewView::rebuild()
{
    // The title changes only on success; after a failure the review title stays, with the error
    // line below it.
    m_title->setText(m_result ? tr("Dotfiles Restored") : tr("Review Dotfiles Restore"));
    m_errorText->setText(plainText::forLines(m_error.value_or(QString())));
    m_errorLine->setVisible(m_error.has_value());
    if (m_result)
        m_resultText->setText(tr("Restored %1; %2 already matched.")
                                  .arg(QString::number(m_result->restored), QString::number(m_result->unchanged)));
    m_resultLine->setVisible(m_result.has_value());

    // The row may be rebuilt from one of its own buttons: they go later.
    while (QLayoutItem* item = m_buttons->takeAt(0)) {
        // Widgets are hidden at once but deleted later, because the clicked button may still be
        // running its handler.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Only what this restore replaced is there.
    if (QFileInfo::exists(m_preview.backupDirectory)) {
        // The button appears only when the backup folder exists on disk.
        QPushButton* show = addButton(tr("Show Backups"), "dotfilesShowBackups");
        const QString folder = m_preview.backupDirectory;
        connect(show, &QPushButton::clicked, this, [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    }
    // The stretch pushes the progress indicator or the action buttons to the right, after the
    // optional Show Backups button.
    m_buttons->addStretch(1);
    // Exactly one of three states is shown: restoring (progress only), not started (Cancel and
    // Restore), or ended (Done).
    if (m_isRestoring) {
        auto* progress = new ProgressIndicator(tr("Restoring\u2026"), ProgressIndicator::Size::small, this);
        progress->setObjectName(QStringLiteral("dotfilesRestoring"));
        m_buttons->addWidget(progress);
        progress->show();
    } else if (!m_result && !m_error) {
        QPushButton* cancel = addButton(tr("Cancel"), "dotfilesPreviewCancel");
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        const int pending = m_preview.pendingCount();
        // `%n` picks the singular or plural form from the pending count; with none pending the
        // button is shown but disabled, and `restore` itself refuses as well.
        QPushButton* restore = addButton(tr("Restore %n Entry", nullptr, pending), "dotfilesRestore");
        style::makeProminent(*restore);
        restore->setDefault(true);
        restore->setEnabled(pending > 0);
        connect(restore, &QPushButton::clicked, this, &DotfilesPreviewView::restore);
    } else {
        QPushButton* done = addButton(tr("Done"), "dotfilesPreviewDone");
        done->setDefault(true);
        connect(done, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Observers are told after every rebuild, including the first one in the constructor.
    emit stateChanged();
}

} // namespace tolva
