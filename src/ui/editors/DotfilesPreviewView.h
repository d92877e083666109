#pragma once

#include "engine/DotfilesPreview.h"
#include "engine/DotfilesRestoreResult.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;

namespace tolva {

// The review of a dotfiles restore: what happens to each file or folder of
// the setup, the restore itself on request, and then its outcome with the
// folder that holds what it replaced. Changes nothing in the setup. It
// can't be closed while the restore runs, and a restore that failed can't
// be tried again here: the editor previews again.
class DotfilesPreviewView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 680;
    static constexpr int sheetHeight = 520;

    // Carries out the preview on a thread of its own; the preview's own
    // restore unless a test holds it.
    using Restore = std::function<DotfilesRestoreResult(const DotfilesPreview& preview)>;

    // The list's roles beyond the display text (the destination).
    enum Role {
        detailRole = Qt::UserRole + 1, // source, " · " and the method
        actionRole,                    // the action's word
        actionKindRole,                // DotfilesPreview::Change::Action as an int
    };

    explicit DotfilesPreviewView(DotfilesPreview preview, QWidget* parent = nullptr, Restore restore = {});

    const DotfilesPreview& preview() const { return m_preview; }
    bool isRestoring() const { return m_isRestoring; }
    const std::optional<DotfilesRestoreResult>& result() const { return m_result; }
    const std::optional<QString>& error() const { return m_error; }

    // The word a row shows for what happens to its entry.
    static QString actionText(DotfilesPreview::Change::Action action);

    QString title() const;
    QListView* list() const { return m_list; }
    // The buttons the state shows, left to right.
    QList<QPushButton*> buttons() const;

    // The restore button's action.
    void restore();

    // Ignored while the restore runs.
    void reject() override;

signals:
    void stateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(std::optional<DotfilesRestoreResult> result, std::optional<QString> failure);
    void rebuild();
    QPushButton* addButton(const QString& text, const char* name);

    DotfilesPreview m_preview;
    Restore m_restore;
    bool m_isRestoring = false;
    std::optional<DotfilesRestoreResult> m_result;
    std::optional<QString> m_error;

    QLabel* m_title;
    QListView* m_list;
    QWidget* m_errorLine;
    QLabel* m_errorText;
    QWidget* m_resultLine;
    QLabel* m_resultText;
    QHBoxLayout* m_buttons;
};

} // namespace tolva
