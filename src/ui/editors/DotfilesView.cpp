#include "ui/editors/DotfilesView.h"

#include "app/SetupSection.h"

namespace tolva {

DotfilesView::DotfilesView(const SavedSetup& setup, QWidget* parent)
    : SectionSummary(setup, title(SetupSection::dotfiles), rowsFor(setup), tr("No dotfiles in this setup"), parent)
{
    setObjectName(QStringLiteral("dotfilesView"));
}

QList<SectionSummary::Row> DotfilesView::rowsFor(const SavedSetup& setup)
{
    if (!setup.dotfiles)
        return {};
    const DotfilesConfiguration& dotfiles = *setup.dotfiles;
    QList<Row> rows{Row{tr("Repository"), dotfiles.repository},
                    Row{tr("Branch or tag"), dotfiles.ref.isEmpty() ? tr("Default branch") : dotfiles.ref}};
    for (const Dotfile& file : dotfiles.files) {
        rows.append(Row{tr("~/%1").arg(file.destination.value()),
                        file.mode == Dotfile::Mode::copy ? tr("Copy") : tr("Link")});
    }
    return rows;
}

} // namespace tolva
